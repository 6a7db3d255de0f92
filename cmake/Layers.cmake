# Each target sees only the source folders it names and those of the targets it links.
#
# Sources include each other by their path from the top ("framework/tovask.h", "story/story.h").
# Instead of putting the whole source tree on the include path, every target gets an include root
# of its own under the build folder that holds links to its own folders only; the roots of the
# targets it links come with them (PUBLIC or INTERFACE). A story file that includes a panel header
# then does not compile, because no root on the story target's path holds "panel/".

# velmora_include_folders(<target> <PUBLIC|INTERFACE|PRIVATE> <folder>...)
# <folder> is a path from the top of the sources: "story", "panel/core".
function(velmora_include_folders target scope)
    set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
    foreach(folder IN LISTS ARGN)
        if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
            message(FATAL_ERROR "velmora_include_folders(${target}): no folder ${folder}")
        endif()
        get_filename_component(parent ${root}/${folder} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(REMOVE ${root}/${folder})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()
