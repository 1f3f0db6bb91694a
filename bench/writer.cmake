# sorvane-writer-bench FILE [RUNS]: times of committing change sets to a copy
# of sales-200k.mdb through the writer process, against mdb-export reading Sales.
add_executable(sorvane-writer-bench ${CMAKE_CURRENT_SOURCE_DIR}/writer/WriterBench.cpp)
target_link_libraries(sorvane-writer-bench PRIVATE sorvane_writerclient)
add_dependencies(sorvane-writer-bench sorvane-mdbwriter)
