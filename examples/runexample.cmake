# SPDX-License-Identifier: MIT
# Runs an example program headless on a fresh SQLite file with --edit, then checks
# its output and, with the sqlite3 client, what the database holds.
#
#   cmake -DPROGRAM=<program> -DWORK_DIR=<dir> -DSQLITE3=<client> -DSQL=<query>
#         -DEXPECTED=<rows joined with |> -DTEXT=<edit> [-DOUTPUT=<texts joined with |>]
#         [-DNEEDS=<needs joined with |> -DNEEDS_DIRS=<dirs joined with |> [-DNEEDS_ENV=<variable>]]
#         -P runexample.cmake
#
# NEEDS lists what the program loads at run time from packages of its own, each as
# "<what>=<package>=<file>,<file>...": present when one of the files exists under
# one of NEEDS_DIRS or of the directories in the path list $ENV{<NEEDS_ENV>}. When
# one is missing the program is not run and the test prints "example skipped: ...",
# naming the packages to install.
foreach(var PROGRAM WORK_DIR SQL EXPECTED TEXT)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

if(NEEDS)
    include(${CMAKE_CURRENT_LIST_DIR}/needs.cmake)
    string(REPLACE "|" ";" dirs "${NEEDS_DIRS}")
    if(NEEDS_ENV AND NOT "$ENV{${NEEDS_ENV}}" STREQUAL "")
        string(REPLACE ":" ";" env_dirs "$ENV{${NEEDS_ENV}}")
        list(APPEND dirs ${env_dirs})
    endif()
    string(REPLACE "|" ";" NEEDS "${NEEDS}")
    orv_missing_needs(missing_what missing_packages "${NEEDS}" "${dirs}")
    if(missing_what)
        list(JOIN missing_what ", " missing_what)
        list(JOIN missing_packages " " missing_packages)
        list(JOIN dirs " " dirs)
        if(NOT dirs)
            set(dirs "(no directory to look in)")
        endif()
        get_filename_component(name "${PROGRAM}" NAME)
        message(STATUS "example skipped: ${name} needs ${missing_what}, not found in ${dirs}; "
            "install ${missing_packages} (Debian: apt-get install ${missing_packages})")
        return()
    endif()
endif()
if(NOT SQLITE3)
    message(FATAL_ERROR "SQLITE3 is not set (the sqlite3 client checks what the example stored)")
endif()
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
