# The object commands against direct Qt calls (included from CMakeLists.txt;
# needs the Qt ui).
if(QV_UI)
    add_executable(bench_objcmd bench_objcmd.cpp)
    target_link_libraries(bench_objcmd PRIVATE qvshell qvlinkedmodules qvstorewriter benchmark::benchmark)
    target_include_directories(bench_objcmd PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
