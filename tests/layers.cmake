# SPDX-License-Identifier: MIT
# Keeps the library's layers pointing one way, and every source saying what it is
# for in the comment after its licence line.
#
#   cmake -DSRC=<the library's src folder> -P layers.cmake
#
# A source includes headers of its own folder and of the folders before it. The
# edges listed in allowed go the other way and wait for a redesign (see README,
# "Architecture"); a new one fails, and so does a listed one that has gone, so
# that the list and the README stay true. A private header (_p.h) belongs to its
# layer: a source of another layer includes one only where the list interfaces
# names it for the source's folder, and an entry nobody uses fails as well.
cmake_minimum_required(VERSION 3.16)

if(NOT SRC)
    message(FATAL_ERROR "Give the library's source folder as -DSRC=...")
endif()

# Lowest first; folders of one number are one layer.
set(levels schema 0 types 1 expression 1 sql 2 sql/dialects 2 entity 3 connection 4
    query 5 migration 5 models 6 worker 6)
set(allowed "")
# "folder -> header": the internal interfaces, and who uses them.
set(interfaces
    # Local date-times by time zone, for the literals, the dialects and the reading
    # of query results.
    "sql -> types/localtimecache_p.h"
    "sql/dialects -> types/localtimecache_p.h"
    "query -> types/localtimecache_p.h"
    # What an opening learnt of the server: the connection fills it, the generator
    # reads it.
    "connection -> sql/serverprofile_p.h"
    # The entity layer's: a row's and a set's state through functions, the store
    # that rows and sets save through (the database implements it), and the
    # property of each column, which the save session reads and writes by index.
    "connection -> entity/rowstate_p.h"
    "query -> entity/rowstate_p.h"
    "models -> entity/rowstate_p.h"
    "connection -> entity/rowstore_p.h"
    "connection -> entity/propertyindex_p.h"
    # The connection's for queries: running their statements, counting their rows.
    "query -> connection/statements_p.h"
    "query -> connection/rowslog_p.h"
    # The schema update is part of the connection's open(), written in its own
    # folder as members of DatabasePrivate; it reads the declared schema.
    "migration -> connection/database_p.h"
    "migration -> schema/schemareader_p.h")

set(folders "")
list(LENGTH levels n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET levels ${i} folder)
    list(GET levels ${j} level)
    set(level_of_${folder} ${level})
    list(APPEND folders ${folder})
endforeach()

set(sources "")
foreach(folder IN LISTS folders)
    file(GLOB files RELATIVE ${SRC} ${SRC}/${folder}/*.h ${SRC}/${folder}/*.cpp)
    foreach(f IN LISTS files)
        get_filename_component(name ${f} NAME)
        set(folder_of_${name} ${folder})
        list(APPEND sources ${f})
    endforeach()
endforeach()

set(failures "")
set(found "")
set(used "")
foreach(f IN LISTS sources)
    get_filename_component(folder ${f} DIRECTORY)

    file(STRINGS ${SRC}/${f} top LIMIT_COUNT 2)
    list(LENGTH top count)
    if(count LESS 2)
        list(APPEND failures "${f}: too short for a licence line and a purpose")
    else()
        list(GET top 0 first)
        list(GET top 1 second)
        if(NOT first STREQUAL "// SPDX-License-Identifier: MIT")
            list(APPEND failures "${f}: the first line is not the licence line")
        elseif(NOT second MATCHES "^// [A-Za-z]")
            list(APPEND failures "${f}: no comment after the licence line says what the file is for")
        endif()
    endif()

    file(STRINGS ${SRC}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
        if(NOT DEFINED folder_of_${header})
            continue()
        endif()
        set(to ${folder_of_${header}})
        if(header MATCHES "_p\\.h$" AND NOT level_of_${to} EQUAL level_of_${folder})
            set(use "${folder} -> ${to}/${header}")
            list(APPEND used "${use}")
            if(NOT use IN_LIST interfaces)
                list(APPEND failures
                     "${f} -> ${to}/${header}: a private header of another layer, not an interface for ${folder}")
            endif()
        endif()
        if(level_of_${to} GREATER level_of_${folder})
            set(edge "${f} -> ${to}/${header}")
            list(APPEND found "${edge}")
            if(NOT edge IN_LIST allowed)
                list(APPEND failures "${edge}: ${to} is a layer above ${folder}")
            endif()
        endif()
    endforeach()
endforeach()

foreach(edge IN LISTS allowed)
    if(NOT edge IN_LIST found)
        list(APPEND failures "${edge}: listed as allowed but gone, so take it off the list and out of the README")
    endif()
endforeach()

foreach(use IN LISTS interfaces)
    if(NOT use IN_LIST used)
        list(APPEND failures "${use}: listed as an internal interface but not used, so take it off the list")
    endif()
endforeach()

list(LENGTH sources checked)
if(failures)
    string(REPLACE ";" "\n  " text "${failures}")
    message(FATAL_ERROR "Layers and purposes of ${checked} sources:\n  ${text}")
endif()
message(STATUS "${checked} sources: every one says what it is for; only the listed edges point back, "
               "and only the listed internal interfaces are used across layers")
