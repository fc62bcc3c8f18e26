# Compiling a program's resource files (our text format, *.zkrc) into it.
#
#   zk3x_add_resources(<target> <file.zkrc>... [INCLUDE_DIRS <dir>...] [NO_IMAGES])
#
# The resource compiler (tools/zk3xrc) turns the files into one C++ source
# holding the resource block, which is added to the target; the target links
# zk3x_shell, which finds the block at run time and in the program file.
# Bitmaps, icons and cursors are looked for beside the resource file, then in
# the INCLUDE_DIRS, then in resources/. The build version comes from
# ZK3X_BUILD_VERSION (default: the project's version). Unless NO_IMAGES is
# given (a program without windows), the target also links zk3x_shell_images,
# through which LoadIconW, LoadCursorW and LoadImageW find its pictures.
#
#   zk3x_add_resource_module(<name> OUTPUT <file> SOURCES <file.zkrc>...)
#
# writes a resource module instead: a file that LoadLibrary opens by path
# (such as the help program's stand-in whose cursor 106 is the hand).
include_guard(GLOBAL)

# A cache variable, so every directory that compiles resources sees it, not
# only the one that included this file first.
if(NOT DEFINED ZK3X_BUILD_VERSION)
    set(ZK3X_BUILD_VERSION "${PROJECT_VERSION}" CACHE STRING "Version embedded in the programs")
endif()

function(_zk3x_resource_command out_file depfile)
    cmake_parse_arguments(R "" "" "MODE;SOURCES;INCLUDE_DIRS" ${ARGN})
    set(args)
    foreach(dir ${R_INCLUDE_DIRS} ${CMAKE_SOURCE_DIR}/resources)
        list(APPEND args -I ${dir})
    endforeach()
    set(sources)
    foreach(src ${R_SOURCES})
        get_filename_component(abs ${src} ABSOLUTE)
        list(APPEND sources ${abs})
    endforeach()
    add_custom_command(
        OUTPUT ${out_file}
        COMMAND $<TARGET_FILE:zk3xrc> ${R_MODE} --build-version ${ZK3X_BUILD_VERSION}
                ${args} --depfile ${depfile} -o ${out_file} ${sources}
        DEPENDS zk3xrc ${sources}
        DEPFILE ${depfile}
        COMMENT "Compiling resources into ${out_file}"
        VERBATIM)
endfunction()

function(zk3x_add_resources target)
    cmake_parse_arguments(R "NO_IMAGES" "" "INCLUDE_DIRS" ${ARGN})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
    set(mode --source)
    if(NOT R_NO_IMAGES)
        list(APPEND mode --install-images)
    endif()
    _zk3x_resource_command(${out} ${out}.d
        MODE ${mode} SOURCES ${R_UNPARSED_ARGUMENTS} INCLUDE_DIRS ${R_INCLUDE_DIRS})
    target_sources(${target} PRIVATE ${out})
    target_link_libraries(${target} PRIVATE zk3x_shell)
    if(NOT R_NO_IMAGES)
        target_link_libraries(${target} PRIVATE zk3x_shell_images)
    endif()
endfunction()

function(zk3x_add_resource_module name)
    cmake_parse_arguments(R "" "OUTPUT" "SOURCES;INCLUDE_DIRS" ${ARGN})
    _zk3x_resource_command(${R_OUTPUT} ${R_OUTPUT}.d
        MODE --module SOURCES ${R_SOURCES} INCLUDE_DIRS ${R_INCLUDE_DIRS})
    add_custom_target(${name} ALL DEPENDS ${R_OUTPUT})
endfunction()
