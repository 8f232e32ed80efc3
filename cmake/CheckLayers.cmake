cmake_policy(SET CMP0057 NEW)
# cmake -DROOT=<source dir> -P CheckLayers.cmake
# Fails when a folder of src/ includes from a folder above it in the layering
# of Layers.cmake, when engine code includes Qt or X11 (or a qt/ sub-folder),
# or when src/ or tools/ include tests.

include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

set(errors "")
file(GLOB_RECURSE sources RELATIVE ${ROOT}/src ${ROOT}/src/*.h ${ROOT}/src/*.cpp)
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[a-z]+" top "${source}")
    if(NOT top IN_LIST QV_LAYERS)
        list(APPEND errors "src/${source}: in no folder of the layering")
        continue()
    endif()
    list(FIND QV_LAYERS ${top} rank)
    set(engine OFF)
    if(top IN_LIST QV_ENGINE_LAYERS AND NOT source MATCHES "^[a-z]+/qt/")
        set(engine ON)
    endif()
    file(STRINGS ${ROOT}/src/${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
        if(line MATCHES "#[ \t]*include[ \t]*\"([a-z]+)/([^\"]*)\"")
            set(dep "${CMAKE_MATCH_1}")
            set(rest "${CMAKE_MATCH_2}")
            list(FIND QV_LAYERS ${dep} dep_rank)
            if(dep_rank EQUAL -1)
                list(APPEND errors "src/${source}: includes ${dep}/${rest}, in no folder of the layering")
            elseif(dep_rank GREATER rank)
                list(APPEND errors "src/${source}: includes ${dep}/${rest} from above its layer")
            elseif(engine AND rest MATCHES "^qt/")
                list(APPEND errors "src/${source}: engine code includes ${dep}/${rest}")
            endif()
        elseif(engine AND line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*|xcb/[^>]*|X11/[^>]*)>")
            list(APPEND errors "src/${source}: engine code includes <${CMAKE_MATCH_1}>")
        endif()
    endforeach()
endforeach()

# Nothing outside tests/ includes a test file; bench/ and fuzz/ may use the
# shared fixtures of tests/support/.
file(GLOB_RECURSE outside RELATIVE ${ROOT} ${ROOT}/src/*.h ${ROOT}/src/*.cpp
    ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp
    ${ROOT}/fuzz/*.h ${ROOT}/fuzz/*.cpp)
foreach(source IN LISTS outside)
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        if(line MATCHES "\"(\\.\\./)*tests/" OR
           (line MATCHES "\"support/" AND source MATCHES "^(src|tools)/"))
            list(APPEND errors "${source}: includes a test file (${line})")
        endif()
    endforeach()
endforeach()

if(errors)
    list(JOIN errors "\n  " text)
    message(FATAL_ERROR "layering broken:\n  ${text}")
endif()
