# The runtime as a whole: start-up and shut-down of small and large publications
# (included from CMakeLists.txt; needs the runtime itself).
if(QV_UI)
    add_executable(bench_pages bench_pages.cpp)
    target_link_libraries(bench_pages PRIVATE qvstorewriter benchmark::benchmark)
    target_compile_definitions(bench_pages PRIVATE QUARVEL_PATH="$<TARGET_FILE:quarvel>")
    add_dependencies(bench_pages quarvel)
endif()
