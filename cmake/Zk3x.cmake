# zk3x_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS x] [REAL_DISPLAY])
# One GoogleTest executable; each case becomes a CTest test. Test binaries go
# to build/tests so that build/bin holds only the programs, whose folder the
# tests find in ZK3X_BIN_DIR.
function(zk3x_add_test name)
    cmake_parse_arguments(T "REAL_DISPLAY" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # The property list is passed on word by word: an empty value or a
    # semicolon inside one would shift every name and value after it.
    set(properties ENVIRONMENT "ZK3X_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
    # Tests that put real windows on the shared X display take turns with
    # each other, so that one's pointer grab or window can't catch another's click.
    # They carry the label real-display: only they may be run a second time
    # (a click lost to a busy machine), every other test passes the first time.
    if(T_REAL_DISPLAY)
        list(APPEND properties RESOURCE_LOCK x11-display)
        list(APPEND T_LABELS real-display)
    endif()
    if(T_LABELS)
        list(APPEND properties LABELS ${T_LABELS})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES ${properties})
endfunction()
