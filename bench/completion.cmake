# Word completion: key press to list shown on a large vocabulary.
add_executable(completion_bench ${CMAKE_CURRENT_LIST_DIR}/completion/CompletionBench.cpp)
target_link_libraries(completion_bench PRIVATE sorvane_app sorvane_test_support Qt6::Test)
add_dependencies(completion_bench sorvane-mdbreader)
