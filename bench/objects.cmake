# Page objects: building, showing and the variable broadcast of a crowded page
# (included from CMakeLists.txt; needs the Qt ui).
if(QV_UI)
    add_executable(bench_objects bench_objects.cpp)
    target_link_libraries(bench_objects PRIVATE qvshell benchmark::benchmark)
endif()
