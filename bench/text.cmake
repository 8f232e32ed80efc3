# Rich text: the RTF reader against Qt's HTML reader, and the flow through
# linked boxes (included from CMakeLists.txt; needs Qt).
if(QV_UI)
    add_executable(bench_rtf bench_rtf.cpp)
    target_link_libraries(bench_rtf PRIVATE qvtextqt benchmark::benchmark)
endif()
