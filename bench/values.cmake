# Benchmarks of the text, variable, number and date commands (included from CMakeLists.txt).
add_executable(bench_values bench_values.cpp)
target_link_libraries(bench_values PRIVATE qvscript benchmark::benchmark)
