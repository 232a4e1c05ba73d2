# The record of what an install put in place, from which the uninstall works. Run by
# `cmake --install` first and last, and included by the uninstall script for the functions.
# With install_step "before", notes which of the folders of install_folders (and their parents)
# are missing; with "after", writes the record: each file the install wrote with its SHA-256,
# then the folders it made, deepest first.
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
    set(lines)
    # CMake lists the files without DESTDIR; the record names them where they are.
    foreach(file ${CMAKE_INSTALL_MANIFEST_FILES})
        set(file "$ENV{DESTDIR}${file}")
        file(SHA256 "${file}" hash)
        list(APPEND lines "file ${hash} ${file}")
    endforeach()
    set(made)
    foreach(folder ${orvanta_missing_folders})
        if(IS_DIRECTORY "${folder}")
            list(APPEND made "${folder}")
        endif()
    endforeach()
    # Deepest first: a folder is removed only once the folders inside it are gone.
    list(SORT made ORDER DESCENDING)
    foreach(folder ${made})
        list(APPEND lines "folder ${folder}")
    endforeach()
    list(JOIN lines "\n" text)
    orvanta_install_record("${records_dir}" record)
    file(WRITE "${record}" "${text}\n")
endif()
