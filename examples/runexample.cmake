# SPDX-License-Identifier: MIT
# Runs an example program headless on a fresh SQLite file with --edit, then checks
# its output and, with the sqlite3 client, what the database holds.
#
#   cmake -DPROGRAM=<program> -DWORK_DIR=<dir> -DSQLITE3=<client> -DSQL=<query>
#         -DEXPECTED=<rows joined with |> -DTEXT=<edit> [-DOUTPUT=<texts joined with |>] -P runexample.cmake
foreach(var PROGRAM WORK_DIR SQLITE3 SQL EXPECTED TEXT)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

execute_process(COMMAND "${PROGRAM}" example.sqlite --edit 1 "${TEXT}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc
    OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "${PROGRAM} ended with status ${rc}\n${out}")
endif()
string(REPLACE "|" ";" OUTPUT "${OUTPUT}")
foreach(text IN LISTS OUTPUT)
    string(FIND "${out}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the output lacks \"${text}\"\n${out}")
    endif()
endforeach()

execute_process(COMMAND "${SQLITE3}" example.sqlite "${SQL}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc
    OUTPUT_VARIABLE rows OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "\n" "|" rows "${rows}")
if(NOT rc STREQUAL "0" OR NOT rows STREQUAL EXPECTED)
    message(FATAL_ERROR "the database holds \"${rows}\", not \"${EXPECTED}\"\n${out}")
endif()
message(STATUS "the database holds ${rows}")
file(REMOVE_RECURSE "${WORK_DIR}")
