# Test helpers shared by every subsystem's tests.

# A private, 0700 runtime folder for the GUI tests (Qt WebEngine insists on one).
set(VELMORA_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)
file(MAKE_DIRECTORY ${VELMORA_TEST_RUNTIME_DIR})
file(CHMOD ${VELMORA_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# velmora_gui_test_environment(<test names>...): run the tests offscreen, no display needed.
function(velmora_gui_test_environment)
    set(environment
        QT_QPA_PLATFORM=offscreen
        XDG_RUNTIME_DIR=${VELMORA_TEST_RUNTIME_DIR}
        QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu)
    # Chromium will not start as root with its sandbox on; CI runs as root.
    execute_process(COMMAND id -u OUTPUT_VARIABLE user_id OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(user_id STREQUAL "0")
        list(APPEND environment QTWEBENGINE_DISABLE_SANDBOX=1)
    endif()
    set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT "${environment}")
endfunction()
