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

# velmora_gtest(<target> <label> [QAPPLICATION] [DATABASE_DEVICE] [TIMEOUT <seconds>])
# Gives a GoogleTest program the shared main (tests/common/testmain.cpp) and registers each of its
# cases as a test of its own, labelled <label>, so ctest -j spreads them and each case starts
# in a fresh process. QAPPLICATION: the cases run with a QApplication on the offscreen platform.
# DATABASE_DEVICE: the registry holds a database device for the run.
function(velmora_gtest target label)
    cmake_parse_arguments(PARSE_ARGV 2 arg "QAPPLICATION;DATABASE_DEVICE" "TIMEOUT" "")
    if(NOT arg_TIMEOUT)
        set(arg_TIMEOUT 120)
    endif()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common/testmain.cpp)
    target_link_libraries(${target} PRIVATE testsupport GTest::gtest)
    if(arg_QAPPLICATION)
        target_compile_definitions(${target} PRIVATE VELMORA_TEST_QAPPLICATION)
        target_link_libraries(${target} PRIVATE Qt6::Widgets)
    endif()
    if(arg_DATABASE_DEVICE)
        target_compile_definitions(${target} PRIVATE VELMORA_TEST_DATABASE_DEVICE)
        target_link_libraries(${target} PRIVATE tovask)
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        PROPERTIES LABELS ${label} TIMEOUT ${arg_TIMEOUT})
endfunction()
