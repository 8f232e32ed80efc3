# The build keeps the architecture: engine libraries never link Qt, and the
# folders under src/ include only from the folders below them in the layering.

set(QV_ENGINE_LIBRARIES "" CACHE INTERNAL "")

# Marks a library as engine code: it must not reach Qt through its links.
function(qv_engine_library target)
    set(QV_ENGINE_LIBRARIES ${QV_ENGINE_LIBRARIES} ${target} CACHE INTERNAL "")
endfunction()

function(_qv_links_qt target out)
    set(found "")
    get_target_property(links ${target} LINK_LIBRARIES)
    if(links)
        foreach(link IN LISTS links)
            if(link MATCHES "^Qt[0-9]*::" OR link MATCHES "^xcb$")
                set(found "${link}")
            elseif(TARGET ${link} AND link MATCHES "^qv")
                _qv_links_qt(${link} sub)
                if(sub)
                    set(found "${link} -> ${sub}")
                endif()
            endif()
            if(found)
                break()
            endif()
        endforeach()
    endif()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Called once every library is defined.
function(qv_check_engine_links)
    foreach(target IN LISTS QV_ENGINE_LIBRARIES)
        _qv_links_qt(${target} qt)
        if(qt)
            message(FATAL_ERROR "engine library ${target} links Qt or X11: ${target} -> ${qt}")
        endif()
    endforeach()
endfunction()

# The include rules are read anew on every build, so a slip fails at once.
add_custom_target(check_layers ALL
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the layering of src/"
    VERBATIM)
