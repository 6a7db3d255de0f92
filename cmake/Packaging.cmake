# cpack -G DEB: a Debian package of what cmake --install puts under /usr. Its dependencies are
# the shared libraries' packages (found by dpkg-shlibdeps from the installed programs) and the
# packages the program needs at run time without linking them.
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${VELMORA_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmora")
# Whoever builds a package for others names themselves: -DVELMORA_MAINTAINER="Name <address>"
# (DEBFULLNAME and DEBEMAIL are taken when set, as Debian's own tools do).
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
    set(velmora_default_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
    set(velmora_default_maintainer "Velmora Maintainers <maintainers@velmora.invalid>")
endif()
set(VELMORA_MAINTAINER "${velmora_default_maintainer}" CACHE STRING
    "The package's maintainer, as Name <address>")
set(CPACK_PACKAGE_CONTACT "${VELMORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "writing assistant for long Chinese fiction")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora写作助手 lets an author plan a story's world and time line,
write its parts and chapters in a docked writing panel, read chapter
overviews, look at a composite time line and export the chapters, inside a
small multi-window web browser. It includes velmora-story, the writing
side's work on the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese fonts, and Qt's own dialog texts in Chinese (the HTML engine's helper process comes
# with its library's dependency).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, qt6-translations-l10n")

# What Debian asks of every package: the copyright, the changelog (compressed, as a native
# package's), the manual pages (cmake/Manpages.cmake) and the story files' MIME type.
set(velmora_docdir ${CMAKE_INSTALL_DATADIR}/doc/velmora)
install(FILES ${PROJECT_SOURCE_DIR}/resources/packaging/copyright DESTINATION ${velmora_docdir})
set(velmora_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${velmora_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/resources/packaging/changelog > ${velmora_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/packaging/changelog VERBATIM)
add_custom_target(velmora_changelog ALL DEPENDS ${velmora_changelog})
install(FILES ${velmora_changelog} DESTINATION ${velmora_docdir})
install(FILES ${PROJECT_SOURCE_DIR}/resources/velmora-story.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

include(CPack)
