cmake_policy(SET CMP0057 NEW)
# cmake -DROOT=<source dir> -P CheckLayers.cmake
# Fails when a folder of src/ includes from a folder above it in the layering,
# when engine code includes Qt or X11, or when src/ or tools/ include tests.

# Each folder and the folders it may include from (itself included). A
# sub-folder not listed here follows its parent.
set(LAYERS
    "common:common"
    "system:common,system"
    "store:common,system,store"
    "script:common,system,script"
    "imaging:common,system,imaging"
    "imaging/qt:common,system,imaging"
    "text:common,system,imaging,text"
    "text/qt:common,system,imaging,text"
    "platform:common,system,imaging,text,platform"
    "platform/qt:common,system,imaging,text,platform"
    "objects:common,system,store,script,imaging,text,platform,objects"
    "dialogs:common,system,store,script,imaging,text,platform,objects,dialogs"
    "media:common,system,store,script,imaging,text,platform,objects,dialogs,media"
    "net:common,system,store,script,imaging,text,platform,objects,dialogs,media,net"
    "shell:common,system,store,script,imaging,text,platform,objects,dialogs,media,net,shell")
# Engine folders: plain C++, no Qt, no X11. Their qt/ sub-folders are not engine.
set(ENGINE common system store script imaging text platform media net)

set(errors "")
file(GLOB_RECURSE sources RELATIVE ${ROOT}/src ${ROOT}/src/*.h ${ROOT}/src/*.cpp)
foreach(source IN LISTS sources)
    # The longest listed folder that holds the file.
    set(rule "")
    set(folder "")
    foreach(layer IN LISTS LAYERS)
        string(REPLACE ":" ";" parts "${layer}")
        list(GET parts 0 name)
        string(LENGTH "${name}" len)
        string(LENGTH "${folder}" best)
        if(source MATCHES "^${name}/" AND len GREATER best)
            set(folder "${name}")
            list(GET parts 1 rule)
        endif()
    endforeach()
    if(NOT folder)
        list(APPEND errors "src/${source}: in no known folder")
        continue()
    endif()
    string(REPLACE "," ";" allowed "${rule}")
    string(REGEX MATCH "^[a-z]+" top "${source}")
    set(engine OFF)
    if(top IN_LIST ENGINE AND NOT source MATCHES "^[a-z]+/qt/")
        set(engine ON)
    endif()
    file(STRINGS ${ROOT}/src/${source} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
        if(line MATCHES "#[ \t]*include[ \t]*\"([a-z]+)/([^\"]*)\"")
            set(dep "${CMAKE_MATCH_1}")
            set(rest "${CMAKE_MATCH_2}")
            if(NOT dep IN_LIST allowed)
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
