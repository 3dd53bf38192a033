# Installs a built Orv into a scratch prefix, then configures, builds and runs
# the consumer project against that prefix only.
#
#   cmake -DORV_BUILD_DIR=<build> -DORV_WORK_DIR=<scratch> -DORV_CONSUMER_DIR=<src>
#         [-DORV_CONFIG=<config>] [-DORV_GENERATOR=<gen>] [-DORV_CXX_COMPILER=<cxx>]
#         [-DORV_CXX_FLAGS=<flags>] -P run.cmake
foreach(var ORV_BUILD_DIR ORV_WORK_DIR ORV_CONSUMER_DIR)
    if(NOT ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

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

# Multi-config generators put the executable in a per-config directory.
set(exe ${build}/orv_consumer)
if(NOT EXISTS ${exe} AND ORV_CONFIG)
    set(exe ${build}/${ORV_CONFIG}/orv_consumer)
endif()
if(NOT EXISTS ${exe})
    message(FATAL_ERROR "orv_consumer was not built")
endif()
run_step("run" ${exe})

file(REMOVE_RECURSE ${ORV_WORK_DIR})
