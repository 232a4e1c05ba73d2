# Holds every #include of the shipped code, the tests and the benchmarks to the arrows that
# docs/building.md draws: a layer includes its own files and the layers and libraries it points
# to, nothing else.
# Run as: cmake -DSOURCE_DIR=<tree> -P include-arrows.cmake
cmake_minimum_required(VERSION 3.25)

# What each kind of include is, by its spelling. Quoted includes name a file by its place in the
# tree; angle includes name a library's header.
function(include_kind header quoted out)
    if(quoted)
        if(header MATCHES "^platform/[A-Za-z]+\\.h$")
            set(kind platform-headers)
        elseif(header MATCHES "^platform/(core|xdg|qt|desktop)/")
            set(kind platform/${CMAKE_MATCH_1})
        elseif(header MATCHES "^(clock|window|loginitems|editions)/")
            set(kind ${CMAKE_MATCH_1})
        elseif(header MATCHES "^tests/support/")
            set(kind tests/support)
        elseif(header MATCHES "^[A-Za-z_]+\\.moc$")
            set(kind moc)
        else()
            set(kind unknown)
        endif()
    elseif(header MATCHES "^(Q[A-Za-z]*|Qt[A-Za-z]*/.*)$")
        set(kind Qt)
    elseif(header MATCHES "^glib[./]")
        set(kind GLib)
    elseif(header MATCHES "^(xcb/|wayland-client)")
        set(kind display)
    elseif(header MATCHES "^dbus/")
        set(kind libdbus)
    elseif(header MATCHES "^X11/ICE/")
        set(kind libICE)
    elseif(header MATCHES "^fontconfig/")
        set(kind fontconfig)
    elseif(header MATCHES "^[a-z_]+$")
        set(kind std)
    elseif(header MATCHES "^((sys|netinet)/)?[a-z]+\\.h$")
        # The C library's and POSIX's headers, all lower case with one optional sys/ or netinet/
        # folder; the toolkits' headers have folders of their own and are told apart above.
        set(kind posix)
    else()
        set(kind unknown)
    endif()
    set(${out} ${kind} PARENT_SCOPE)
endfunction()

# The arrows: what the files of each layer may include besides the standard library.
set(layers editions clock window loginitems platform-headers platform/core platform/xdg platform/qt
    platform/desktop tests/support tests/platform/core tests/platform/xdg tests/platform/qt
    tests/platform/desktop tests bench)
set(allowed_editions editions clock window platform-headers)
set(allowed_clock clock loginitems platform-headers)
set(allowed_window window platform-headers)
set(allowed_loginitems loginitems platform-headers)
set(allowed_platform-headers platform-headers)
set(allowed_platform/core platform/core platform-headers posix)
set(allowed_platform/xdg platform/xdg platform/core platform-headers posix GLib)
set(allowed_platform/qt platform/qt platform/xdg platform/core platform-headers posix Qt moc)
set(allowed_platform/desktop platform/desktop platform/qt platform/xdg platform/core platform-headers
    posix Qt display libdbus libICE fontconfig moc)
# A backend's tests may reach its internals, and what that backend may include; every other test
# and the benchmarks go through the public headers.
set(test_tools tests/support Qt posix moc)
set(allowed_tests/support platform-headers ${test_tools})
foreach(backend core xdg qt desktop)
    set(allowed_tests/platform/${backend} ${allowed_platform/${backend}} ${test_tools})
endforeach()
set(allowed_tests clock window loginitems editions platform-headers ${test_tools})
# bench-mapwatch watches the X display from outside the program it starts.
set(allowed_bench ${allowed_tests} display)
# Files that reach further than their layer, each for a reason of its own. The desktop's start-up
# runs with a program's own description; the sandboxed commands need the XDG backend's sandbox
# and request seams, which no public header offers.
set(extra_tests/platform/desktop/tst_application.cpp editions)
set(extra_tests/loginitems/tst_sandboxloginitems.cpp platform/xdg platform/qt)

# The files of `layer`, by their paths in the tree; `tests` leaves its folders that are layers of
# their own to them.
function(layer_files layer out)
    if(layer STREQUAL platform-headers)
        file(GLOB files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/platform/*.h")
    else()
        file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${layer}/*.h"
             "${SOURCE_DIR}/${layer}/*.cpp")
    endif()
    if(layer STREQUAL tests)
        list(FILTER files EXCLUDE REGEX "^tests/(support|platform)/")
    endif()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

if(NOT IS_DIRECTORY "${SOURCE_DIR}/platform")
    message(FATAL_ERROR "SOURCE_DIR must name the source tree")
endif()
set(violations 0)
foreach(layer ${layers})
    layer_files(${layer} files)
    foreach(where ${files})
        file(STRINGS "${SOURCE_DIR}/${where}" lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line ${lines})
            if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
                include_kind("${CMAKE_MATCH_1}" TRUE kind)
            elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
                include_kind("${CMAKE_MATCH_1}" FALSE kind)
            else()
                set(kind unknown)
            endif()
            if(NOT kind STREQUAL std AND NOT kind IN_LIST allowed_${layer}
               AND NOT kind IN_LIST extra_${where})
                message(NOTICE "${where}: ${layer} may not include ${kind}: ${line}")
                math(EXPR violations "${violations} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()
if(violations GREATER 0)
    message(FATAL_ERROR "${violations} include(s) against the layers' arrows")
endif()
