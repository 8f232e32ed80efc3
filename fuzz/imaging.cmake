# Fuzz targets of the picture decoders (included from CMakeLists.txt).
foreach(target bmp png jpeg tiff gif pcx ico metafile)
    qv_add_fuzzer(${target} qvimaging)
endforeach()

# The seeds are written by the same fixture writers the tests use.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
target_sources(make_fuzz_seeds PRIVATE ${CMAKE_SOURCE_DIR}/tests/imaging/PictureFixtures.cpp)
target_include_directories(make_fuzz_seeds PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(make_fuzz_seeds PRIVATE PNG::PNG JPEG::JPEG TIFF::TIFF GIF::GIF)
