# Benchmarks of the text, variable, number and date commands (included from CMakeLists.txt).
