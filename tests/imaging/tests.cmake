# Tests of the picture decoders (included from tests/CMakeLists.txt).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
qv_add_test(imaging_tests
    SOURCES imaging/BmpDecoderTest.cpp imaging/DecodersTest.cpp imaging/MetafileTest.cpp
        imaging/ImageLibTest.cpp imaging/PictureCacheTest.cpp
        imaging/PictureFixtures.cpp
    LIBS qvimaging qvstorewriter PNG::PNG JPEG::JPEG TIFF::TIFF GIF::GIF ZLIB::ZLIB)
