# cpack -G DEB: a Debian package of what cmake --install puts under /usr. Its dependencies are
# the shared libraries' packages (found by dpkg-shlibdeps from the installed programs) and the
# packages the program needs at run time without linking them.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR "Velmora")
set(CPACK_PACKAGE_CONTACT "Velmora <velmora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Velmora写作助手: a writing assistant for long Chinese fiction with a small web browser")
set(CPACK_PACKAGE_DESCRIPTION
    "An author plans a story's world and time line, writes its parts and chapters in a docked\n\
writing panel, reads chapter overviews, looks at a composite time line and exports the chapters.\n\
Includes velmora-story, the writing side's work on the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese fonts, and Qt's own dialog texts in Chinese (the HTML engine's helper process comes
# with its library's dependency).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, qt6-translations-l10n")

include(CPack)
