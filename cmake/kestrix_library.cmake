# Unity builds: a library's sources are compiled a batch to a translation unit, so the headers they
# share are parsed once a batch instead of once a source. Off, every source compiles alone (which
# also shows a source that does not include what it uses).
option(KESTRIX_UNITY_BUILD "Compile the libraries in batches of sources" ON)
set(KESTRIX_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per translation unit of a unity build")

function(kestrix_unity target)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${KESTRIX_UNITY_BUILD}
                                               UNITY_BUILD_BATCH_SIZE ${KESTRIX_UNITY_BATCH_SIZE})
endfunction()

# kestrix_library(name DIRS dir... [LINK lib...])
# One library per subsystem group, made of every source in the given folders.
function(kestrix_library name)
    cmake_parse_arguments(ARG "" "" "DIRS;LINK" ${ARGN})
    set(sources "")
    foreach(dir IN LISTS ARG_DIRS)
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    if(sources)
        add_library(${name} STATIC ${sources})
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_LINK})
        kestrix_unity(${name})
    else()
        # A group whose sources have not landed yet still links.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_LINK})
    endif()
endfunction()
