# Page objects: building, showing and the variable broadcast of a crowded page
# (included from CMakeLists.txt; needs the Qt ui).
if(QV_UI)
    add_executable(bench_objects bench_objects.cpp)
    target_link_libraries(bench_objects PRIVATE qvshell qvlinkedmodules benchmark::benchmark)
endif()
# Animated GIF frames against giflib alone, and 200 timers against bare QTimers.
if(QV_UI)
    find_package(GIF REQUIRED)
    add_executable(bench_animation bench_animation.cpp)
    target_include_directories(bench_animation PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(bench_animation PRIVATE qvshell qvlinkedmodules qvstorewriter qvtestsupport GIF::GIF
        benchmark::benchmark)
endif()
# Typing into a bound entry field against a plain QLineEdit.
if(QV_UI)
    add_executable(bench_inputs bench_inputs.cpp)
    target_link_libraries(bench_inputs PRIVATE qvshell qvlinkedmodules qvstorewriter benchmark::benchmark)
    target_include_directories(bench_inputs PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
