# Grid benchmark: first paint and automatic widths on a big result.
add_executable(grid_bench ${CMAKE_CURRENT_LIST_DIR}/grid/GridBench.cpp)
target_link_libraries(grid_bench PRIVATE sorvane_grid sorvane_statement Qt6::Widgets)
add_dependencies(grid_bench sorvane-mdbreader)
