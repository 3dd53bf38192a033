# SPDX-License-Identifier: MIT
# The README's quickstart must be the program the quickstart tests build: each of
# its files must appear in the README word for word.
#
#   cmake -DREADME=<README.md> -DDIR=<examples/quickstart> -P readme.cmake
file(READ "${README}" readme)
foreach(name CMakeLists.txt blog.h main.cpp)
    file(READ "${DIR}/${name}" content)
    string(FIND "${readme}" "${content}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "README.md does not show examples/quickstart/${name} as it is")
    endif()
endforeach()
message(STATUS "README.md shows the quickstart as it is built")
