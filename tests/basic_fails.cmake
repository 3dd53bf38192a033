# SPDX-License-Identifier: MIT
# A failed expectation must stop the scenario program: status 1, a message quoting
# the expression, its place and both values compared, and no closing banner. The database is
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
# No display settings: the program is a console program.
unset(ENV{QT_QPA_PLATFORM})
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
if(NOT rc STREQUAL "1")
    message(FATAL_ERROR "the program ended with status ${rc}, not 1, although an expectation had to fail\n${out}")
endif()
foreach(text "Expectation \"q == 1\" does not hold" "maintest.cpp(" "Left:  3" "Right: 1")
    string(FIND "${out}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the failure message lacks \"${text}\" (status ${rc})\n${out}")
    endif()
endforeach()
string(FIND "${out}" "All tests passed," at)
if(NOT at EQUAL -1)
    message(FATAL_ERROR "the closing banner was printed after a failed expectation\n${out}")
endif()
message(STATUS "stopped with status ${rc} at the expectation q == 1")
