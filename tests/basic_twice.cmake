# SPDX-License-Identifier: MIT
# Runs the scenario program twice in a fresh directory: first on a new database
# file, then on the file the first run left. Both runs must pass and print the
# closing banner; the file must then hold the weblog tables and one change-log row.
#
#   cmake -DBASIC=<program> -DWORK_DIR=<dir> [-DSQLITE3=<sqlite3 client>] -P basic_twice.cmake

cmake_minimum_required(VERSION 3.16)

if(NOT BASIC OR NOT WORK_DIR)
    message(FATAL_ERROR "BASIC and WORK_DIR must be set")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# No display settings: the program is a console program.
unset(ENV{QT_QPA_PLATFORM})
# The defaults must be what this run sees.
foreach(name DRIVER HOST PORT DATABASE USER PASSWORD)
    unset(ENV{ORV_BASIC_${name}})
endforeach()

foreach(run "new file" "existing file")
    execute_process(COMMAND "${BASIC}"
        WORKING_DIRECTORY "${WORK_DIR}"
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE out
        ERROR_VARIABLE out)
    if(NOT rc STREQUAL "0")
        message(FATAL_ERROR "run on ${run}: exit status ${rc}\n${out}")
    endif()
    foreach(text "All tests passed," "QSQLITE")
        string(FIND "${out}" "${text}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "run on ${run}: \"${text}\" missing from the output\n${out}")
        endif()
    endforeach()
    message(STATUS "run on ${run}: passed")
endforeach()

if(NOT EXISTS "${WORK_DIR}/orv_tst_basic")
    message(FATAL_ERROR "no database file orv_tst_basic in ${WORK_DIR}")
endif()

if(SQLITE3)
    execute_process(COMMAND "${SQLITE3}" orv_tst_basic
            "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"
        WORKING_DIRECTORY "${WORK_DIR}"
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE tables
        ERROR_VARIABLE tables)
    if(NOT rc STREQUAL "0")
        message(FATAL_ERROR "sqlite3 could not list the tables: ${tables}")
    endif()
    string(REGEX MATCHALL "[^\n]+" tables "${tables}")
    foreach(table __change_logs posts comments users scores)
        if(NOT table IN_LIST tables)
            message(FATAL_ERROR "table ${table} missing; the file holds: ${tables}")
        endif()
    endforeach()

    execute_process(COMMAND "${SQLITE3}" orv_tst_basic "SELECT COUNT(*) FROM __change_logs;"
        WORKING_DIRECTORY "${WORK_DIR}"
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE logs
        ERROR_VARIABLE logs
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc STREQUAL "0" OR NOT logs STREQUAL "1")
        message(FATAL_ERROR "expected one change-log row, sqlite3 says: ${logs}")
    endif()
    message(STATUS "tables: ${tables}; change-log rows: ${logs}")
else()
    message(STATUS "sqlite3 client not found; the file's tables were not inspected")
endif()
