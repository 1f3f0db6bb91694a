# sorvane-query: runs one statement on a file through the data layer, headless.
add_executable(sorvane-query ${CMAKE_CURRENT_LIST_DIR}/query/QueryMain.cpp)
target_link_libraries(sorvane-query PRIVATE sorvane_app sorvane_statement)
add_dependencies(sorvane-query sorvane-mdbreader)
# The app tests run the tool to see its damage warning, the statement tests
# to see its count of changed rows (they skip those tests in builds without
# the benchmarks).
if(TARGET app_tests)
  add_dependencies(app_tests sorvane-query)
endif()
if(TARGET statement_tests)
  add_dependencies(statement_tests sorvane-query)
endif()
