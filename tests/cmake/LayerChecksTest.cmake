# cmake -DROOT=<source dir> -DWORK=<scratch dir> -P LayerChecksTest.cmake
# Runs the include check and the link check over small trees made here, one
# per case, and fails when a check lets a broken layering through or refuses
# a sound one.

cmake_minimum_required(VERSION 3.25)
set(failures "")

# Writes FILES (path;text;path;text …) under a fresh tree and returns its root.
function(make_tree name out)
    set(root ${WORK}/${name})
    file(REMOVE_RECURSE ${root})
    set(files ${ARGN})
    list(LENGTH files count)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET files ${i} path)
        list(GET files ${j} text)
        file(WRITE ${root}/${path} "${text}\n")
    endforeach()
    set(${out} ${root} PARENT_SCOPE)
endfunction()

# Expects the run's exit code to be 0 when EXPECT is empty, else a failure
# whose output holds EXPECT.
function(expect name result output expect)
    string(SUBSTRING "${output}" 0 800 output)
    if(expect STREQUAL "")
        if(NOT result EQUAL 0)
            set(failures "${failures}\n${name}: refused a sound layering:\n${output}" PARENT_SCOPE)
        endif()
    elseif(result EQUAL 0)
        set(failures "${failures}\n${name}: let through what it should refuse (${expect})" PARENT_SCOPE)
    elseif(NOT output MATCHES "${expect}")
        set(failures "${failures}\n${name}: refused, but not for \"${expect}\":\n${output}" PARENT_SCOPE)
    endif()
endfunction()

# --- includes: one file per case, checked by CheckLayers.cmake ----------
set(include_cases
    "engine below ui|src/shell/A.cpp|#include \"media/qt/B.h\"|"
    "qt below qt|src/text/qt/A.cpp|#include \"imaging/qt/B.h\"|"
    "own folder|src/net/A.cpp|#include \"net/B.h\"|"
    "upward|src/media/A.h|#include \"objects/B.h\"|media/A.h: includes objects/B.h from above its layer"
    "engine into qt|src/text/A.cpp|#include \"imaging/qt/B.h\"|engine code includes imaging/qt/B.h"
    "engine Qt header|src/store/A.cpp|#include <QString>|engine code includes <QString>"
    "engine X11 header|src/platform/A.cpp|#include <xcb/xcb.h>|engine code includes <xcb/xcb.h>"
    "unknown folder|src/misc/A.cpp|#include \"common/B.h\"|src/misc/A.cpp: in no folder of the layering"
    "source into tests|src/common/A.cpp|#include \"../tests/B.h\"|includes a test file")
set(n 0)
foreach(case IN LISTS include_cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 name)
    list(GET parts 1 path)
    list(GET parts 2 line)
    list(GET parts 3 expect)
    math(EXPR n "${n} + 1")
    make_tree(include${n} root ${path} "${line}")
    execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${ROOT}/cmake/CheckLayers.cmake
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    expect("include, ${name}" "${result}" "${out}${err}" "${expect}")
endforeach()

# --- links: a project of interface libraries, configured ----------------
# Each case adds one link to a sound base: qvmedia and qvobjects, with the
# media player control in media/qt.
set(link_cases
    "downward|qvobjects|qvmedia|"
    "qt to its engine|qvmediaqt|qvmedia|"
    "upward|qvmedia|qvobjects|qvmedia \\(media\\) links qvobjects \\(objects\\) from above its layer"
    "engine to Qt|qvmedia|Qt6::Gui|engine library qvmedia links Qt or X11: qvmedia -> Qt6::Gui"
    "engine to Qt through qt/|qvmedia|qvmediaqt|engine library qvmedia links Qt or X11: qvmedia -> qvmediaqt -> Qt6::Gui")
set(n 0)
foreach(case IN LISTS link_cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 name)
    list(GET parts 1 from)
    list(GET parts 2 to)
    list(GET parts 3 expect)
    math(EXPR n "${n} + 1")
    make_tree(link${n} root
        CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(LayerFixture NONE)
add_library(Qt6::Gui INTERFACE IMPORTED)
include(${ROOT}/cmake/Layers.cmake)
include(${ROOT}/cmake/LayerChecks.cmake)
add_subdirectory(src/media)
add_subdirectory(src/objects)
target_link_libraries(${from} INTERFACE ${to})
qv_check_links()"
        src/media/CMakeLists.txt "add_library(qvmedia INTERFACE)
add_subdirectory(qt)"
        src/media/qt/CMakeLists.txt "add_library(qvmediaqt INTERFACE)
target_link_libraries(qvmediaqt INTERFACE qvmedia Qt6::Gui)"
        src/objects/CMakeLists.txt "add_library(qvobjects INTERFACE)")
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${root} -B ${root}/build
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "[ \t\r\n]+" " " text "${out}${err}")
    expect("link, ${name}" "${result}" "${text}" "${expect}")
endforeach()

if(failures)
    message(FATAL_ERROR "layer checks:${failures}")
endif()
