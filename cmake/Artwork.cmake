# Stand-in artwork (tools/artwork/artwork.py, Python 3 with PIL): the images compiled into the
# plug-in become the binary-data library `TessivarArtwork` (namespace Artwork), linked into the
# plug-in's shared code; the installed artwork is written under two stand-in machine roots in the
# build folder: artwork/machine (the main job) and artwork/test-machine (the tests, which copy it
# into their temporary root; it adds the test-only images of tests/artwork/).

set(TESSIVAR_ARTWORK_TOOL ${CMAKE_SOURCE_DIR}/tools/artwork/artwork.py)
set(TESSIVAR_ARTWORK_OUT ${CMAKE_BINARY_DIR}/artwork)

# Debian's python3-pil goes with Debian's interpreter; a python3 earlier on PATH may lack it.
if(NOT TESSIVAR_PYTHON3)
    foreach(candidate /usr/bin/python3 python3)
        find_program(_tessivar_py ${candidate} NO_CACHE)
        if(_tessivar_py)
            execute_process(COMMAND ${_tessivar_py} -c "import PIL"
                RESULT_VARIABLE _tessivar_pil OUTPUT_QUIET ERROR_QUIET)
            if(_tessivar_pil EQUAL 0)
                set(TESSIVAR_PYTHON3 ${_tessivar_py} CACHE FILEPATH "Python 3 with PIL for the artwork generator")
                break()
            endif()
        endif()
        unset(_tessivar_py)
    endforeach()
endif()
if(NOT TESSIVAR_PYTHON3)
    message(FATAL_ERROR "The artwork generator needs Python 3 with PIL (Debian package python3-pil)")
endif()

# Images compiled into the plug-in: tools/artwork/embedded.txt and any embedded-*.txt beside it
# (a window's own images).
file(GLOB _embedded_manifest CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/artwork/embedded.txt
    ${CMAKE_SOURCE_DIR}/tools/artwork/embedded-*.txt)
list(SORT _embedded_manifest)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_embedded_manifest})
set(TESSIVAR_EMBEDDED_IMAGES)
foreach(manifest ${_embedded_manifest})
    file(STRINGS ${manifest} _embedded_rows REGEX "^[ \t]*[^# \t]")
    foreach(row ${_embedded_rows})
        string(REGEX MATCH "^[ \t]*([^ \t]+)" _ignored "${row}")
        list(APPEND TESSIVAR_EMBEDDED_IMAGES ${TESSIVAR_ARTWORK_OUT}/embedded/${CMAKE_MATCH_1})
    endforeach()
endforeach()
# juce_add_binary_data wants its inputs to exist when it is configured: the first configure makes
# them once; from then on the build remakes them whenever the generator or the manifest changes.
set(_embedded_command ${TESSIVAR_PYTHON3} ${TESSIVAR_ARTWORK_TOOL} embedded
    --manifest ${_embedded_manifest} --out ${TESSIVAR_ARTWORK_OUT}/embedded)
set(_embedded_missing FALSE)
foreach(image ${TESSIVAR_EMBEDDED_IMAGES})
    if(NOT EXISTS ${image})
        set(_embedded_missing TRUE)
    endif()
endforeach()
if(_embedded_missing)
    execute_process(COMMAND ${_embedded_command} RESULT_VARIABLE _embedded_result)
    if(NOT _embedded_result EQUAL 0)
        message(FATAL_ERROR "The artwork generator failed")
    endif()
endif()
add_custom_command(
    OUTPUT ${TESSIVAR_EMBEDDED_IMAGES}
    COMMAND ${_embedded_command}
    DEPENDS ${TESSIVAR_ARTWORK_TOOL} ${_embedded_manifest}
    COMMENT "Generating the stand-in images compiled into the plug-in"
    VERBATIM)
juce_add_binary_data(TessivarArtwork
    NAMESPACE Artwork
    HEADER_NAME Artwork.h
    SOURCES ${TESSIVAR_EMBEDDED_IMAGES})
set_target_properties(TessivarArtwork PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(Tessivar PUBLIC TessivarArtwork)

# Installed artwork: one manifest per model or group, and the stand-in factory preset file.
set(TESSIVAR_FACTORY_PRESETS ${CMAKE_SOURCE_DIR}/tools/artwork/presets.xml)
function(tessivar_artwork_root target root)
    set(manifests)
    foreach(folder ${ARGN})
        file(GLOB found CONFIGURE_DEPENDS ${folder}/*.txt)
        list(APPEND manifests ${found})
    endforeach()
    set(stamp ${root}.stamp)
    add_custom_command(
        OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${root}
        COMMAND ${TESSIVAR_PYTHON3} ${TESSIVAR_ARTWORK_TOOL} install
                --root ${root} --manifests ${ARGN} --presets ${TESSIVAR_FACTORY_PRESETS} --stamp ${stamp}
        DEPENDS ${TESSIVAR_ARTWORK_TOOL} ${manifests} ${TESSIVAR_FACTORY_PRESETS}
        COMMENT "Generating the stand-in installed artwork under ${root}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()

tessivar_artwork_root(TessivarArtworkRoot ${TESSIVAR_ARTWORK_OUT}/machine
    ${CMAKE_SOURCE_DIR}/tools/artwork/installed)
tessivar_artwork_root(TessivarArtworkTestRoot ${TESSIVAR_ARTWORK_OUT}/test-machine
    ${CMAKE_SOURCE_DIR}/tools/artwork/installed ${CMAKE_SOURCE_DIR}/tests/artwork)
