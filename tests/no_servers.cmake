# SPDX-License-Identifier: MIT
# Runs every test program with no database server configured, as a developer's
# plain ctest run does, and holds each to the suite's rule:
#  - it is a console program: it starts without any Qt platform plugin;
#  - a program that skipped rows of a server says so at its end ("no PostgreSQL
#    server configured: skipped N rows"), which ctest counts as skipped, not
#    passed (ORV_TEST_MAIN, or orvFinishTestRun in a main of its own);
#  - with ORV_REQUIRE_SERVERS=1 the same program fails, and does not say it skipped.
#
#   cmake -DPROGRAMS=<program|program|...> -P no_servers.cmake

cmake_minimum_required(VERSION 3.16)

if(NOT PROGRAMS)
    message(FATAL_ERROR "PROGRAMS must be set")
endif()
string(REPLACE "|" ";" PROGRAMS "${PROGRAMS}")

foreach(prefix PSQL MYSQL)
    foreach(name HOST PORT USER PASSWORD)
        unset(ENV{ORV_${prefix}_${name}})
    endforeach()
endforeach()
unset(ENV{ORV_REQUIRE_SERVERS})
# A console program loads no platform plugin; a QApplication or QGuiApplication
# would stop at this name.
set(ENV{QT_QPA_PLATFORM} "orv-no-platform")

set(skip_summary "no [A-Za-z]+ server configured: skipped [0-9]+ rows")
set(with_server_rows "")
foreach(program IN LISTS PROGRAMS)
    get_filename_component(name "${program}" NAME)
    execute_process(COMMAND "${program}"
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE out
        ERROR_VARIABLE err)
    if(NOT rc STREQUAL "0")
        message(FATAL_ERROR "${name} without servers ended with status ${rc} "
            "(a console program needs no platform plugin: use ORV_TEST_MAIN)\n${out}${err}")
    endif()
    string(REGEX MATCH "SKIP +: [^\n]*no [A-Za-z]+ server configured" skipped_row "${out}")
    string(REGEX MATCHALL "${skip_summary}" summary "${out}")
    if(skipped_row AND NOT summary)
        message(FATAL_ERROR "${name} skipped rows of a server but did not say so at its end, "
            "so ctest counts it passed: end it with ORV_TEST_MAIN or orvFinishTestRun()\n${out}")
    endif()
    if(summary AND NOT skipped_row)
        message(FATAL_ERROR "${name} says it skipped rows of a server that it ran\n${out}")
    endif()
    if(skipped_row)
        list(APPEND with_server_rows "${program}")
        list(JOIN summary ", " summary)
        message(STATUS "${name}: ${summary}")
    else()
        message(STATUS "${name}: passed, no server rows")
    endif()
endforeach()

set(ENV{ORV_REQUIRE_SERVERS} "1")
foreach(program IN LISTS with_server_rows)
    get_filename_component(name "${program}" NAME)
    execute_process(COMMAND "${program}"
        RESULT_VARIABLE rc
        OUTPUT_VARIABLE out
        ERROR_VARIABLE err)
    string(REGEX MATCH "${skip_summary}" summary "${out}")
    if(rc STREQUAL "0" OR summary)
        message(FATAL_ERROR "${name} with ORV_REQUIRE_SERVERS=1 and no servers ended with "
            "status ${rc}: a missing server must fail it\n${out}${err}")
    endif()
    message(STATUS "${name}: fails with ORV_REQUIRE_SERVERS=1 (status ${rc})")
endforeach()
