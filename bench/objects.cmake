# Page objects: building, showing and the variable broadcast of a crowded page
# (included from CMakeLists.txt; needs the Qt ui).
if(QV_UI)
    add_executable(bench_objects bench_objects.cpp)
    target_link_libraries(bench_objects PRIVATE qvshell benchmark::benchmark)
endif()
# Typing into a bound entry field against a plain QLineEdit.
if(QV_UI)
    add_executable(bench_inputs bench_inputs.cpp)
    target_link_libraries(bench_inputs PRIVATE qvshell qvstorewriter benchmark::benchmark)
    target_include_directories(bench_inputs PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
