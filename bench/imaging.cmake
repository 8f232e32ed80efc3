# Benchmarks of the picture decoders and the picture cache (included from CMakeLists.txt).
