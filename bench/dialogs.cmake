# Script boxes and the search (included from CMakeLists.txt; needs the Qt ui).
if(QV_UI)
    add_executable(bench_dialogs bench_dialogs.cpp)
    target_link_libraries(bench_dialogs PRIVATE qvshell qvlinkedmodules qvstorewriter benchmark::benchmark)
    target_include_directories(bench_dialogs PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
