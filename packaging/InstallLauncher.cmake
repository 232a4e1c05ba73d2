# Run by `cmake --install` for each launcher: writes it with the installed program's full path, as
# the install's prefix gives it, so that it starts at once, even where that folder is not on PATH
# yet (TryExec would hide the launcher and `gio launch` would fail until the next login).
# Expects launcher_template, launcher_name, launcher_folder, program_folder and program_name.

# Install scripts start with no policies set; this one holds for this file alone.
cmake_policy(VERSION 3.25)

# folder under the install's prefix (CMAKE_INSTALL_PREFIX is the one given at install time)
function(installed_folder folder result)
    if(IS_ABSOLUTE "${folder}")
        set(${result} "${folder}" PARENT_SCOPE)
    else()
        set(${result} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
    endif()
endfunction()

# A desktop entry's string value: a backslash is written as two.
function(desktop_string text result)
    string(REPLACE "\\" "\\\\" text "${text}")
    set(${result} "${text}" PARENT_SCOPE)
endfunction()

# The Exec value that runs the program: a path with a character that Exec reserves is quoted,
# with ", `, $ and \ escaped inside the quotes; % would start a field code and is doubled.
function(desktop_exec path result)
    set(command "${path}")
    if(NOT command MATCHES "^[-A-Za-z0-9/._+,:@=]+$")
        foreach(reserved "\\" "\"" "`" "$")
            string(REPLACE "${reserved}" "\\${reserved}" command "${command}")
        endforeach()
        set(command "\"${command}\"")
    endif()
    string(REPLACE "%" "%%" command "${command}")
    desktop_string("${command}" command)
    set(${result} "${command}" PARENT_SCOPE)
endfunction()

installed_folder("${program_folder}" program_dir)
set(program_path "${program_dir}/${program_name}")
if(program_path MATCHES "[\r\n]")
    message(FATAL_ERROR "A launcher cannot name a program whose path holds a line break: ${program_path}")
endif()
desktop_exec("${program_path}" LAUNCHER_EXEC)
desktop_string("${program_path}" LAUNCHER_TRY_EXEC)

installed_folder("${launcher_folder}" launcher_dir)
set(launcher "$ENV{DESTDIR}${launcher_dir}/${launcher_name}")
message(STATUS "Installing: ${launcher}")
configure_file("${launcher_template}" "${launcher}" @ONLY)
file(CHMOD "${launcher}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# CMake's list names the files as under the prefix, without DESTDIR.
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${launcher_dir}/${launcher_name}")
