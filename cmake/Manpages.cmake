# Manual pages made from the programs' own --help and --version, so they never fall behind.
find_program(HELP2MAN help2man REQUIRED)

function(velmora_manpage target summary)
    set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
                ${HELP2MAN} --locale=C.UTF-8 --no-info --no-discard-stderr --section=1
                --name=${summary} "--version-string=${target} ${VELMORA_VERSION}"
                --output=${page} $<TARGET_FILE:${target}>
        COMMAND gzip -9nf ${page}
        DEPENDS ${target} VERBATIM)
    add_custom_target(${target}_manpage ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
