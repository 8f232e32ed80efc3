# Fuzz targets of the picture decoders (included from CMakeLists.txt).
qv_add_fuzzer(bmp qvimaging)
