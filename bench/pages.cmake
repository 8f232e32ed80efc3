# The runtime as a whole: start-up and shut-down of small and large publications,
# and of a picture page, against the smallest Qt Widgets program
# (included from CMakeLists.txt; needs the runtime itself).
if(QV_UI)
    find_package(JPEG REQUIRED)
    add_executable(qt_baseline qt_baseline.cpp)
    target_link_libraries(qt_baseline PRIVATE Qt6::Widgets)
    add_executable(bench_pages bench_pages.cpp)
    target_link_libraries(bench_pages PRIVATE qvstorewriter qvtestsupport benchmark::benchmark)
    target_compile_definitions(bench_pages PRIVATE QUARVEL_PATH="$<TARGET_FILE:quarvel>"
                                                   QT_BASELINE_PATH="$<TARGET_FILE:qt_baseline>")
    add_dependencies(bench_pages quarvel qt_baseline)
endif()
