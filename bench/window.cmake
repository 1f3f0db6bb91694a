# The main window: F5 to the first painted rows and the window process's
# peak memory with a big result shown.
add_executable(window_bench ${CMAKE_CURRENT_LIST_DIR}/window/WindowBench.cpp)
target_link_libraries(window_bench PRIVATE sorvane_app Qt6::Test)
add_dependencies(window_bench sorvane-mdbreader)
