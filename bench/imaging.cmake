# Benchmarks of the picture decoders and the picture cache (included from CMakeLists.txt).
# The pictures are written by the tests' fixture writers.
add_executable(bench_imaging bench_imaging.cpp)
target_link_libraries(bench_imaging PRIVATE qvimaging qvtestsupport benchmark::benchmark)
