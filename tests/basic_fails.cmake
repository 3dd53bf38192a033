# A failed expectation must stop the scenario program: non-zero status, Qt's
# assertion message quoting the expression, and no closing banner. The database is
# prepared by a first run; a trigger then adds a public post for every post the
# scenario inserts, so its count of public posts is no longer 1.
#
#   cmake -DBASIC=<program> -DWORK_DIR=<dir> -DSQLITE3=<sqlite3 client> -P basic_fails.cmake

cmake_minimum_required(VERSION 3.16)

if(NOT BASIC OR NOT WORK_DIR OR NOT SQLITE3)
    message(FATAL_ERROR "BASIC, WORK_DIR and SQLITE3 must be set")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(ENV{QT_QPA_PLATFORM} offscreen)
foreach(name DRIVER HOST PORT DATABASE USER PASSWORD)
    unset(ENV{ORV_BASIC_${name}})
endforeach()

execute_process(COMMAND "${BASIC}"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "preparing run failed with status ${rc}\n${out}")
endif()

execute_process(COMMAND "${SQLITE3}" orv_tst_basic
        "CREATE TRIGGER extra_public_post AFTER INSERT ON posts WHEN NEW.title <> 'extra' BEGIN INSERT INTO posts (title, isPublic) VALUES ('extra', 1); END;"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE rc
    ERROR_VARIABLE err)
if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "could not add the trigger: ${err}")
endif()

execute_process(COMMAND "${BASIC}"
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(rc STREQUAL "0")
    message(FATAL_ERROR "the program passed although an expectation had to fail\n${out}")
endif()
string(FIND "${out}" "ASSERT: \"q == 1\"" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the assertion message for \"q == 1\" is missing (status ${rc})\n${out}")
endif()
string(FIND "${out}" "All tests passed," at)
if(NOT at EQUAL -1)
    message(FATAL_ERROR "the closing banner was printed after a failed expectation\n${out}")
endif()
message(STATUS "stopped with status ${rc} at the expectation q == 1")
