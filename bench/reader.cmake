# sorvane-reader-bench FILE TABLE [RUNS]: time of streaming one table through
# a reader process (no SQLite), best of RUNS.
add_executable(sorvane-reader-bench ${CMAKE_CURRENT_SOURCE_DIR}/reader/ReaderBench.cpp)
target_link_libraries(sorvane-reader-bench PRIVATE sorvane_readerclient)
add_dependencies(sorvane-reader-bench sorvane-mdbreader)
