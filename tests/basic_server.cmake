# SPDX-License-Identifier: MIT
# Runs the scenario program against a database server, twice (new database, then
# the one the first run left), with the connection taken from the test servers'
# environment. Without a configured server the run is skipped, unless
# ORV_REQUIRE_SERVERS=1 asks for servers.
#
#   cmake -DBASIC=<program> -DDRIVER=QPSQL -DPREFIX=PSQL -P basic_server.cmake

cmake_minimum_required(VERSION 3.16)

if(NOT BASIC OR NOT DRIVER OR NOT PREFIX)
    message(FATAL_ERROR "BASIC, DRIVER and PREFIX must be set")
endif()

if("$ENV{ORV_${PREFIX}_HOST}" STREQUAL "")
    if("$ENV{ORV_REQUIRE_SERVERS}" STREQUAL "1")
        message(FATAL_ERROR "no ${DRIVER} server configured (ORV_${PREFIX}_HOST) but servers are required")
    endif()
    message(STATUS "no ${DRIVER} server configured: skipped")
    return()
endif()

# No display settings: the program is a console program.
unset(ENV{QT_QPA_PLATFORM})
set(ENV{ORV_BASIC_DRIVER} "${DRIVER}")
set(ENV{ORV_BASIC_HOST} "$ENV{ORV_${PREFIX}_HOST}")
set(ENV{ORV_BASIC_PORT} "$ENV{ORV_${PREFIX}_PORT}")
set(ENV{ORV_BASIC_USER} "$ENV{ORV_${PREFIX}_USER}")
set(ENV{ORV_BASIC_PASSWORD} "$ENV{ORV_${PREFIX}_PASSWORD}")
# A name of its own, so that runs of several builds on one server do not meet.
string(RANDOM LENGTH 8 ALPHABET "abcdefghijklmnopqrstuvwxyz0123456789" suffix)
set(ENV{ORV_BASIC_DATABASE} "orv_basic_${suffix}")

foreach(run "new database" "existing database")
    execute_process(COMMAND "${BASIC}"
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE out
        ERROR_VARIABLE out)
    if(NOT rc STREQUAL "0")
        message(FATAL_ERROR "${DRIVER}, run on ${run}: exit status ${rc}\n${out}")
    endif()
    foreach(text "All tests passed," "\"${DRIVER}\"")
        string(FIND "${out}" "${text}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${DRIVER}, run on ${run}: ${text} missing from the output\n${out}")
        endif()
    endforeach()
    message(STATUS "${DRIVER}, run on ${run}: passed")
endforeach()
