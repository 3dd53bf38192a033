# SPDX-License-Identifier: MIT
# The docs test: builds the API reference and fails on any Doxygen warning, on an
# empty main page (the README is the main page) and on a macro of the checked
# headers that has no documentation of its own in the reference. With BUILD_DIR
# it also installs the reference into a scratch prefix and looks for it there.
#
#   cmake -DDOXYGEN=<doxygen> -DDOXYFILE=<Doxyfile> -DHTML_DIR=<its html output>
#         -DREADME=<README.md> -DHEADERS=<headers joined with |>
#         [-DBUILD_DIR=<build tree> -DINSTALL_DIR=<scratch prefix> -DDOC_DIR=<share/doc/orv>]
#         -P check.cmake
cmake_minimum_required(VERSION 3.16)
foreach(var DOXYGEN DOXYFILE HTML_DIR README HEADERS)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

get_filename_component(doxyfile_dir "${DOXYFILE}" DIRECTORY)
# Doxygen leaves the pages of an earlier run in place: start from none.
file(REMOVE_RECURSE "${HTML_DIR}")
execute_process(COMMAND "${DOXYGEN}" "${DOXYFILE}"
    WORKING_DIRECTORY "${doxyfile_dir}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL "0" OR err MATCHES "[Ww]arning")
    message(FATAL_ERROR "Doxygen failed (status ${rc}) or warned:\n${err}${out}")
endif()

# The main page holds the README: its first section heading at least.
file(STRINGS "${README}" headings REGEX "^## ")
list(GET headings 0 heading)
string(REGEX REPLACE "^## +" "" heading "${heading}")
file(READ "${HTML_DIR}/index.html" index)
string(FIND "${index}" "${heading}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "the main page (index.html) does not show README.md: "
        "its section \"${heading}\" is missing (USE_MDFILE_AS_MAINPAGE, and the README in INPUT)")
endif()

# Every ORV_ macro of the headers (include guards aside) is documented: a
# documented macro has a row in the macro table of its header's page, an
# undocumented one none (and there is no page when the file is not documented).
string(REPLACE "|" ";" HEADERS "${HEADERS}")
set(undocumented "")
set(count 0)
foreach(header IN LISTS HEADERS)
    file(READ "${header}" text)
    string(REGEX MATCHALL "#[ \t]*define[ \t]+ORV_[A-Za-z0-9_]+" defines "${text}")
    get_filename_component(name "${header}" NAME)
    string(REPLACE "." "_8" page "${name}")
    set(page "${HTML_DIR}/${page}.html")
    set(html "")
    if(EXISTS "${page}")
        file(READ "${page}" html)
    endif()
    set(seen "")
    foreach(define IN LISTS defines)
        string(REGEX REPLACE "^#[ \t]*define[ \t]+" "" macro "${define}")
        if(macro MATCHES "_H$" OR macro IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${macro})
        math(EXPR count "${count} + 1")
        if(NOT html MATCHES "memItemRight\"[^>]*>(<a class=\"el\" href=\"[^\"]*\">${macro}</a>|<b>${macro}</b>)")
            list(APPEND undocumented "${macro} (${name})")
        endif()
    endforeach()
endforeach()
if(undocumented)
    list(JOIN undocumented ", " undocumented)
    message(FATAL_ERROR "macros without documentation in the reference: ${undocumented}")
endif()
message(STATUS "the main page shows README.md; ${count} macros documented")

if(BUILD_DIR)
    file(REMOVE_RECURSE "${INSTALL_DIR}")
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component docs
            --prefix "${INSTALL_DIR}"
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc STREQUAL "0")
        message(FATAL_ERROR "installing the reference failed (status ${rc})\n${out}")
    endif()
    foreach(file index.html defines_8h.html)
        if(NOT EXISTS "${INSTALL_DIR}/${DOC_DIR}/html/${file}")
            message(FATAL_ERROR "the install lacks ${DOC_DIR}/html/${file}\n${out}")
        endif()
    endforeach()
    message(STATUS "installed into <prefix>/${DOC_DIR}/html")
    file(REMOVE_RECURSE "${INSTALL_DIR}")
endif()
