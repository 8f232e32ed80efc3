# Fuzz targets of the picture decoders (included from CMakeLists.txt).
foreach(target bmp png jpeg tiff gif pcx ico metafile)
    qv_add_fuzzer(${target} qvimaging)
endforeach()

# The seeds are written by the same fixture writers the tests use.
target_link_libraries(make_fuzz_seeds PRIVATE qvtestsupport)
