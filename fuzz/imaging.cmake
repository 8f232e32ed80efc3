# Fuzz targets of the picture decoders (included from CMakeLists.txt).
foreach(target bmp png jpeg tiff gif pcx ico)
    qv_add_fuzzer(${target} qvimaging)
endforeach()
