# Benchmarks of the picture decoders and the picture cache (included from CMakeLists.txt).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
# The pictures are written by the tests' fixture writers.
add_executable(bench_imaging bench_imaging.cpp ${CMAKE_SOURCE_DIR}/tests/imaging/PictureFixtures.cpp)
target_include_directories(bench_imaging PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_imaging PRIVATE qvimaging benchmark::benchmark PNG::PNG JPEG::JPEG
    TIFF::TIFF GIF::GIF)
