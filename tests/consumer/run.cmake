# SPDX-License-Identifier: MIT
# Installs a built Orv into a scratch prefix, then configures, builds and runs
# the consumer project against that prefix only.
#
#   cmake -DORV_BUILD_DIR=<build> -DORV_WORK_DIR=<scratch> -DORV_CONSUMER_DIR=<src>
#         [-DORV_CONFIG=<config>] [-DORV_GENERATOR=<gen>] [-DORV_CXX_COMPILER=<cxx>]
#         [-DORV_CXX_FLAGS=<flags>] [-DORV_EXECUTABLE=<name>]
#         [-DORV_SQLITE3=<client> -DORV_CHECK_DB=<file> -DORV_CHECK_SQL=<query>
#          -DORV_CHECK_EXPECT=<output>] [-DORV_PKG_CONFIG=<pkg-config> -DORV_MOC=<moc>]
#         -P run.cmake
#
# The program runs in <scratch>/run. With ORV_CHECK_SQL, the sqlite3 client then
# runs the query on <scratch>/run/<file> and its output must equal ORV_CHECK_EXPECT.
# With ORV_PKG_CONFIG, the project is built without CMake: moc on every header,
# then the compiler with `pkg-config --cflags --libs orv`.
foreach(var ORV_BUILD_DIR ORV_WORK_DIR ORV_CONSUMER_DIR)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

if(NOT ORV_EXECUTABLE)
    set(ORV_EXECUTABLE orv_consumer)
endif()
set(prefix ${ORV_WORK_DIR}/prefix)
set(build ${ORV_WORK_DIR}/build)
file(REMOVE_RECURSE ${ORV_WORK_DIR})
file(MAKE_DIRECTORY ${ORV_WORK_DIR})

function(run_step what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${what} failed (${rc})")
    endif()
endfunction()

set(config_args)
if(ORV_CONFIG)
    set(config_args --config ${ORV_CONFIG})
endif()

run_step("install" ${CMAKE_COMMAND} --install ${ORV_BUILD_DIR} --prefix ${prefix} ${config_args})

if(ORV_PKG_CONFIG)
    file(MAKE_DIRECTORY ${build})
    set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
    execute_process(COMMAND ${ORV_PKG_CONFIG} --cflags --libs orv
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "pkg-config --cflags --libs orv failed (${rc})")
    endif()
    message(STATUS "pkg-config --cflags --libs orv: ${flags}")
    # moc must see the declaration macros of <orv/...>: the same include paths.
    execute_process(COMMAND ${ORV_PKG_CONFIG} --cflags-only-I orv
        OUTPUT_VARIABLE include_flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(include_flags UNIX_COMMAND "${include_flags}")
    separate_arguments(flags UNIX_COMMAND "${flags} ${ORV_CXX_FLAGS}")
    file(GLOB headers ${ORV_CONSUMER_DIR}/*.h)
    file(GLOB sources ${ORV_CONSUMER_DIR}/*.cpp)
    foreach(header IN LISTS headers)
        get_filename_component(name ${header} NAME_WE)
        run_step("moc ${name}.h" ${ORV_MOC} ${include_flags} ${header} -o ${build}/moc_${name}.cpp)
        list(APPEND sources ${build}/moc_${name}.cpp)
    endforeach()
    run_step("build" ${ORV_CXX_COMPILER} -std=c++17 -I${ORV_CONSUMER_DIR} ${sources}
        -o ${build}/${ORV_EXECUTABLE} ${flags} -Wl,-rpath,${prefix}/lib)
else()
    set(configure_args -S ${ORV_CONSUMER_DIR} -B ${build} -DCMAKE_PREFIX_PATH=${prefix})
    if(ORV_GENERATOR)
        list(APPEND configure_args -G ${ORV_GENERATOR})
    endif()
    if(ORV_CXX_COMPILER)
        list(APPEND configure_args -DCMAKE_CXX_COMPILER=${ORV_CXX_COMPILER})
    endif()
    if(ORV_CONFIG)
        list(APPEND configure_args -DCMAKE_BUILD_TYPE=${ORV_CONFIG})
    endif()
    if(ORV_CXX_FLAGS)
        # A sanitized library needs a sanitized executable (the runtime must load first).
        list(APPEND configure_args "-DCMAKE_CXX_FLAGS=${ORV_CXX_FLAGS}"
            "-DCMAKE_EXE_LINKER_FLAGS=${ORV_CXX_FLAGS}")
    endif()
    run_step("configure" ${CMAKE_COMMAND} ${configure_args})
    run_step("build" ${CMAKE_COMMAND} --build ${build} ${config_args})
endif()

# Multi-config generators put the executable in a per-config directory.
set(exe ${build}/${ORV_EXECUTABLE})
if(NOT EXISTS ${exe} AND ORV_CONFIG)
    set(exe ${build}/${ORV_CONFIG}/${ORV_EXECUTABLE})
endif()
if(NOT EXISTS ${exe})
    message(FATAL_ERROR "${ORV_EXECUTABLE} was not built")
endif()
set(run_dir ${ORV_WORK_DIR}/run)
file(MAKE_DIRECTORY ${run_dir})
execute_process(COMMAND ${exe} WORKING_DIRECTORY ${run_dir} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run failed (${rc})")
endif()

if(ORV_CHECK_SQL)
    execute_process(COMMAND ${ORV_SQLITE3} ${run_dir}/${ORV_CHECK_DB} ${ORV_CHECK_SQL}
        OUTPUT_VARIABLE got OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT got STREQUAL ORV_CHECK_EXPECT)
        message(FATAL_ERROR "${ORV_CHECK_SQL} gave \"${got}\" (${rc}), not \"${ORV_CHECK_EXPECT}\"")
    endif()
    message(STATUS "database holds what the program saved: ${got}")
endif()

file(REMOVE_RECURSE ${ORV_WORK_DIR})
