# The record of what an install put in place, from which the uninstall works. Run by
# `cmake --install` first and last, and included by the uninstall script for the functions.
# With install_step "before", refuses a destination that the lists below cannot hold and notes
# which of the folders of install_folders (and their parents) are missing; with "after", writes
# the record: the prefix's real path, each file the install wrote with its SHA-256, then the
# folders it made, deepest first, each named under that real path. An install over an earlier one
# into the same prefix keeps the folders the earlier one made.
# An install under a DESTDIR has a record of its own, so that staging a package (cpack does so)
# never overwrites the record of the install into the system; one into the build folder itself
# (the checks' stage) or into cpack's staging is removed with it and gets none. The record
# of an install without DESTDIR is made at configure time and only rewritten here, so a
# `sudo cmake --install` leaves it owned by whoever built.

# Install scripts start with no policies set; this one holds for this file alone.
cmake_policy(VERSION 3.25)

# orvanta_install_record(RECORDS_DIR RESULT): the record of an install under this DESTDIR.
function(orvanta_install_record records_dir result)
    string(REGEX REPLACE "/+$" "" destdir "$ENV{DESTDIR}")
    if(destdir STREQUAL "")
        set(${result} "${records_dir}/install_record.txt" PARENT_SCOPE)
    else()
        string(SHA256 key "${destdir}")
        set(${result} "${records_dir}/install_records/destdir-${key}.txt" PARENT_SCOPE)
    endif()
endfunction()

if(install_step STREQUAL "before")
    # A semicolon would split CMake's lists of the installed files and a line break the record's
    # lines: refused before anything is copied.
    set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    if(destination MATCHES "[;\r\n]")
        message(FATAL_ERROR "Cannot install into a folder whose path holds a semicolon or a line "
                            "break: ${destination}")
    endif()
    set(orvanta_missing_folders)
    foreach(folder ${install_folders})
        if(NOT IS_ABSOLUTE "${folder}")
            set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
        endif()
        set(folder "$ENV{DESTDIR}${folder}")
        while(NOT EXISTS "${folder}" AND NOT folder IN_LIST orvanta_missing_folders)
            list(APPEND orvanta_missing_folders "${folder}")
            get_filename_component(folder "${folder}" DIRECTORY)
        endwhile()
    endforeach()
elseif(install_step STREQUAL "after")
    file(REAL_PATH "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" destination)
    file(REAL_PATH "${records_dir}" build_folder)
    string(FIND "${destination}/" "${build_folder}/" inside)
    if(inside EQUAL 0 OR "$ENV{DESTDIR}" MATCHES "/_CPack_Packages/")
        return()
    endif()
    # CMake names the files under the prefix as given (and without DESTDIR); the record names
    # them under its real path, which the uninstall checks them against.
    string(REGEX REPLACE "/+$" "" given "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
    string(LENGTH "${given}" given_length)
    # recorded(PATH RESULT): PATH as the record names it.
    function(recorded path result)
        string(FIND "${path}/" "${given}/" at)
        if(at EQUAL 0)
            string(SUBSTRING "${path}" ${given_length} -1 rest)
            set(path "${destination}/${rest}")
        elseif(EXISTS "${path}")
            file(REAL_PATH "${path}" path)
        endif()
        cmake_path(NORMAL_PATH path)
        string(REGEX REPLACE "(.)/$" "\\1" path "${path}")
        set(${result} "${path}" PARENT_SCOPE)
    endfunction()
    set(lines "prefix ${destination}")
    foreach(file ${CMAKE_INSTALL_MANIFEST_FILES})
        set(file "$ENV{DESTDIR}${file}")
        file(SHA256 "${file}" hash)
        recorded("${file}" file)
        list(APPEND lines "file ${hash} ${file}")
    endforeach()
    set(made)
    foreach(folder ${orvanta_missing_folders})
        if(IS_DIRECTORY "${folder}")
            recorded("${folder}" folder)
            list(APPEND made "${folder}")
        endif()
    endforeach()
    # The folders that an earlier install into this prefix made are still the install's.
    orvanta_install_record("${records_dir}" record)
    if(EXISTS "${record}")
        file(STRINGS "${record}" earlier)
        if("prefix ${destination}" IN_LIST earlier)
            foreach(line ${earlier})
                if(line MATCHES "^folder (.+)$")
                    set(folder "${CMAKE_MATCH_1}")
                    if(IS_DIRECTORY "${folder}")
                        list(APPEND made "${folder}")
                    endif()
                endif()
            endforeach()
        endif()
    endif()
    # Deepest first: a folder is removed only once the folders inside it are gone.
    list(REMOVE_DUPLICATES made)
    list(SORT made ORDER DESCENDING)
    foreach(folder ${made})
        list(APPEND lines "folder ${folder}")
    endforeach()
    list(JOIN lines "\n" text)
    file(WRITE "${record}" "${text}\n")
endif()
