# SPDX-License-Identifier: MIT
# What an example loads at run time from packages of its own. A need is written
# "<what>=<package>=<file>,<file>...": it is met when one of the files exists under
# one of the directories.
#
#   orv_missing_needs(<what_var> <packages_var> "<needs>" "<dirs>")
# sets <what_var> and <packages_var> to the lists of the unmet needs' names and packages.
function(orv_missing_needs what_var packages_var needs dirs)
    set(missing_what "")
    set(missing_packages "")
    foreach(need IN LISTS needs)
        string(REPLACE "=" ";" parts "${need}")
        list(GET parts 0 what)
        list(GET parts 1 package)
        list(GET parts 2 files)
        string(REPLACE "," ";" files "${files}")
        set(found FALSE)
        foreach(dir IN LISTS dirs)
            foreach(file IN LISTS files)
                if(EXISTS "${dir}/${file}")
                    set(found TRUE)
                endif()
            endforeach()
        endforeach()
        if(NOT found)
            list(APPEND missing_what "${what}")
            list(APPEND missing_packages "${package}")
        endif()
    endforeach()
    set(${what_var} "${missing_what}" PARENT_SCOPE)
    set(${packages_var} "${missing_packages}" PARENT_SCOPE)
endfunction()
