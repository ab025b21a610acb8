# Unity builds: a library's sources are compiled a batch to a translation unit, so the headers they
# share are parsed once a batch instead of once a source. Off, every source compiles alone (which
# also shows a source that does not include what it uses).
option(KESTRIX_UNITY_BUILD "Compile the libraries in batches of sources" ON)
set(KESTRIX_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per translation unit of a unity build")

# kestrix_unity_sources(<out> <name> <source>...): what library <name> compiles for its sources.
# A batch names its sources by their path in the checkout, never by an absolute one, so that a
# compiler cache shares its object with a checkout in another folder. A batch file is written
# again only when its text changes.
function(kestrix_unity_sources out name)
    if(NOT KESTRIX_UNITY_BUILD)
        set(${out} ${ARGN} PARENT_SCOPE)
        return()
    endif()
    set(batches "")
    set(text "")
    set(count 0)
    list(LENGTH ARGN total)
    foreach(source IN LISTS ARGN)
        file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
        string(APPEND text "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
        math(EXPR in_batch "${count} % ${KESTRIX_UNITY_BATCH_SIZE}")
        if(in_batch EQUAL 0 OR count EQUAL total)
            list(LENGTH batches index)
            set(batch ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${index}.cpp)
            file(CONFIGURE OUTPUT ${batch} CONTENT "${text}" @ONLY)
            list(APPEND batches ${batch})
            set(text "")
        endif()
    endforeach()
    set(${out} ${batches} PARENT_SCOPE)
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
        kestrix_unity_sources(compiled ${name} ${sources})
        add_library(${name} STATIC ${compiled})
        target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_LINK})
    else()
        # A group whose sources have not landed yet still links.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_LINK})
    endif()
endfunction()
