# Run by `cmake --install` first and last: which of the folders the install writes into it made
# itself, so that uninstalling removes those (when empty again) and no folder that was there.
# With install_step "before", notes the folders of install_folders (and their parents) that are
# missing; with "after", writes those that now exist to install_folders_record, deepest first.
# The record, like CMake's install_manifest.txt, is made at configure time and only rewritten
# here, so a `sudo cmake --install` leaves it owned by whoever built.

# Install scripts start with no policies set; this one holds for this file alone.
cmake_policy(VERSION 3.25)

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
else()
    set(made)
    foreach(folder ${orvanta_missing_folders})
        if(IS_DIRECTORY "${folder}")
            list(APPEND made "${folder}")
        endif()
    endforeach()
    # Deepest first: a folder is removed only once the folders inside it are gone.
    list(SORT made ORDER DESCENDING)
    list(JOIN made "\n" text)
    file(WRITE "${install_folders_record}" "${text}")
endif()
