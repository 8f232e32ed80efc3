# Tests of the picture decoders (included from tests/CMakeLists.txt).
qv_add_test(imaging_tests SOURCES imaging/BmpDecoderTest.cpp LIBS qvimaging)
