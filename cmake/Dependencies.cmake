# Third-party libraries, each wrapped in an imported target named deps::<name>.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# ACE
pkg_check_modules(ACE REQUIRED IMPORTED_TARGET ACE)
add_library(deps::ace INTERFACE IMPORTED)
target_link_libraries(deps::ace INTERFACE PkgConfig::ACE Threads::Threads)

# Berkeley DB, C++ interface (no CMake or pkg-config file ships with it)
find_path(BDB_INCLUDE db_cxx.h REQUIRED)
find_library(BDB_CXX db_cxx REQUIRED)
add_library(deps::bdb INTERFACE IMPORTED)
target_include_directories(deps::bdb SYSTEM INTERFACE ${BDB_INCLUDE})
target_link_libraries(deps::bdb INTERFACE ${BDB_CXX} Threads::Threads)
find_program(BDB_VERIFY NAMES db5.3_verify db_verify)

# Loki. Its Threads.h does not compile with current g++: the pthread AtomicAssign functions are
# void but end in "return lval;". Build against a copy of the headers with those lines removed.
find_path(LOKI_INCLUDE loki/Threads.h REQUIRED)
find_library(LOKI_LIBRARY loki REQUIRED)
set(LOKI_FIXED_INCLUDE ${CMAKE_BINARY_DIR}/loki-include)
if(NOT EXISTS ${LOKI_FIXED_INCLUDE}/loki/Threads.h)
    file(COPY ${LOKI_INCLUDE}/loki DESTINATION ${LOKI_FIXED_INCLUDE})
    execute_process(
        COMMAND sed -i "/static void AtomicAssign/,/}/ s/return lval;//" ${LOKI_FIXED_INCLUDE}/loki/Threads.h
        RESULT_VARIABLE LOKI_FIX_RESULT)
    if(NOT LOKI_FIX_RESULT EQUAL 0)
        message(FATAL_ERROR "Could not prepare the Loki headers")
    endif()
endif()
add_library(deps::loki INTERFACE IMPORTED)
target_include_directories(deps::loki SYSTEM INTERFACE ${LOKI_FIXED_INCLUDE})
target_compile_definitions(deps::loki INTERFACE LOKI_OBJECT_LEVEL_THREADING)
target_link_libraries(deps::loki INTERFACE ${LOKI_LIBRARY} Threads::Threads)

find_package(nlohmann_json 3 REQUIRED)

# xxHash: the digest of a story block as it was saved
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
add_library(deps::xxhash INTERFACE IMPORTED)
target_link_libraries(deps::xxhash INTERFACE PkgConfig::XXHASH)

# The GUI and the tests
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets WebEngineWidgets PrintSupport Test Charts)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)
