# cmake -DMAP=<linker map> -DOUT=<file> -P linked_members.cmake
# Writes one line "<target> <object>" for every object the link took (a map names no other) and
# removes the map: the clang fuzz build compiles only these (see linked_sources.cmake). The static
# libraries are thin archives, so every object is named by its path, CMakeFiles/<target>.dir/...
set(member_pattern "CMakeFiles/([^/ \t()]+)\\.dir/([^ \t()]*/)?([^/ \t()]+\\.o)")
file(STRINGS ${MAP} lines REGEX "${member_pattern}")
set(members "")
foreach(line IN LISTS lines)
    string(REGEX MATCHALL "${member_pattern}" found "${line}")
    foreach(item IN LISTS found)
        string(REGEX REPLACE "${member_pattern}" "\\1 \\3" member "${item}")
        list(APPEND members "${member}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES members)
list(SORT members)
list(JOIN members "\n" text)
file(WRITE ${OUT} "${text}\n")
file(REMOVE ${MAP})
