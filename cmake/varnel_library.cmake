# varnel_check_includes(<library> <allowed prefixes> <forbidden system headers> <files>)
#
# Fails the build of the library when one of its files includes a header of the project that
# does not begin with one of the allowed prefixes, or a system header that the pattern matches.
function(varnel_check_includes name allowed forbid sources)
    set(rules ${CMAKE_CURRENT_BINARY_DIR}/${name}_includes.cmake)
    file(CONFIGURE OUTPUT ${rules} CONTENT
         "set(LIBRARY [[${name}]])\nset(ALLOWED [[${allowed}]])\nset(FORBID [[${forbid}]])\nset(FILES [[${sources}]])\n")
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}_includes.stamp)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -DSTAMP=${stamp} -P
                ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
        DEPENDS ${sources} ${rules} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
        COMMENT "Checking the includes of ${name}"
        VERBATIM)
    add_custom_target(${name}_includes DEPENDS ${stamp})
    add_dependencies(${name} ${name}_includes)
endfunction()

# varnel_library(<name> [PROVIDES <include>...] [USES <varnel library>...] [LINKS <item>...]
#                [FORBID <regex>] [EXCLUDE <file>...])
#
# One folder of src/ as one static library: every .cpp and .h of the folder, minus EXCLUDE.
# USES names the project's libraries it builds on, LINKS anything else it links. The build
# keeps the architecture: a file of the library may include only its own folder's headers (or
# what PROVIDES lists instead) and those of the libraries it USES, directly or through them,
# and no system header that FORBID matches (a toolkit, the host system's API). A wrong include
# fails the build, on every change of the folder's files.
function(varnel_library name)
    cmake_parse_arguments(ARG "" "FORBID" "PROVIDES;USES;LINKS;EXCLUDE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_USES} ${ARG_LINKS})

    if(ARG_PROVIDES)
        set(allowed ${ARG_PROVIDES})
    else()
        file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
        set(allowed "${folder}/")
    endif()
    foreach(used ${ARG_USES})
        get_property(used_allowed GLOBAL PROPERTY VARNEL_INCLUDES_${used})
        list(APPEND allowed ${used_allowed})
    endforeach()
    list(REMOVE_DUPLICATES allowed)
    set_property(GLOBAL PROPERTY VARNEL_INCLUDES_${name} ${allowed})

    varnel_check_includes(${name} "${allowed}" "${ARG_FORBID}" "${sources}")
endfunction()

# System headers that no code above the layer includes: the host system's API and the
# toolkits of the two windows.
set(VARNEL_FORBID_SYSTEM
    "^(unistd\\.h|fcntl\\.h|sys/|linux/|signal\\.h|csignal|termios\\.h|langinfo\\.h|blkid/|windows\\.h|winioctl\\.h|commctrl\\.h|commdlg\\.h|shellapi\\.h|bcrypt\\.h|Q)")
