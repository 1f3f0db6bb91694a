# sorvane-bigfile-bench [ROWS]: a large file made with the writer library
# (rows added to a copy of sales-200k.mdb), read through a reader process
# with the program's own bounds: time, and the longest silence of the reader.
add_executable(sorvane-bigfile-bench ${CMAKE_CURRENT_LIST_DIR}/bigfile/BigFileBench.cpp)
target_link_libraries(sorvane-bigfile-bench PRIVATE sorvane_readerclient sorvane_jetfile)
target_compile_definitions(sorvane-bigfile-bench PRIVATE SORVANE_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/../shared/fixtures")
add_dependencies(sorvane-bigfile-bench sorvane-mdbreader)
