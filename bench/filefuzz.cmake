# sorvane-filefuzz: damaged copies of real files through the whole read path
# (reader processes, loading, statements), counting how each case ends.
add_executable(sorvane-filefuzz ${CMAKE_CURRENT_LIST_DIR}/filefuzz/FileFuzz.cpp)
target_link_libraries(sorvane-filefuzz PRIVATE sorvane_statement)
add_dependencies(sorvane-filefuzz sorvane-mdbreader)
