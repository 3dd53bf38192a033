# SPDX-License-Identifier: MIT
# The qml example's test on a machine without the QML modules it imports: the
# program, copied next to a qt.conf whose QML import directory is empty, must fail
# to load its window ("module "QtQuick" is not installed"), and the test's script,
# told to look in that directory, must skip instead of running it, naming the
# packages to install.
#
#   cmake -DPROGRAM=<qml program> -DWORK_DIR=<dir> -DQT_PLUGINS=<Qt's plugin dir>
#         -DSQLITE3=<client> -DNEEDS=<needs joined with |> -DRUNNER=<runexample.cmake>
#         -P qml_no_modules.cmake
cmake_minimum_required(VERSION 3.16)
foreach(var PROGRAM WORK_DIR QT_PLUGINS NEEDS RUNNER)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/bin" "${WORK_DIR}/no-qml")
file(COPY "${PROGRAM}" DESTINATION "${WORK_DIR}/bin")
get_filename_component(name "${PROGRAM}" NAME)
set(program "${WORK_DIR}/bin/${name}")
# Qt reads qt.conf from the program's directory; the platform plugins stay Qt's.
file(WRITE "${WORK_DIR}/bin/qt.conf"
    "[Paths]\nPlugins=${QT_PLUGINS}\nQml2Imports=${WORK_DIR}/no-qml\n")
unset(ENV{QML2_IMPORT_PATH})
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{QT_QUICK_BACKEND} software)

execute_process(COMMAND "${program}" "${WORK_DIR}/example.sqlite" --edit 1 "edited"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE rc
    OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 60)
string(FIND "${out}" "is not installed" at)
if(rc STREQUAL "0" OR at EQUAL -1)
    message(FATAL_ERROR "without its QML modules ${name} did not fail to load them "
        "(status ${rc}): this check would prove nothing\n${out}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}"
        "-DPROGRAM=${program}" "-DWORK_DIR=${WORK_DIR}/run" "-DSQLITE3=${SQLITE3}"
        "-DSQL=SELECT title FROM posts" "-DEXPECTED=-" "-DTEXT=edited"
        "-DNEEDS=${NEEDS}" "-DNEEDS_DIRS=${WORK_DIR}/no-qml"
        -P "${RUNNER}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE run ERROR_VARIABLE run)
if(NOT rc STREQUAL "0")
    message(FATAL_ERROR "the test failed (status ${rc}) where it had to skip\n${run}")
endif()
foreach(text "example skipped: " "qml-module-qtquick2" "qml-module-qtquick-window2")
    string(FIND "${run}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the test's output lacks \"${text}\"\n${run}")
    endif()
endforeach()
# Not the skip line itself: this check passes, it does not skip.
string(REPLACE "example skipped: " "" run "${run}")
message(STATUS "without the QML modules the test skips:${run}")
file(REMOVE_RECURSE "${WORK_DIR}")
