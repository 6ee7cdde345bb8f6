# The plug-in: juce_add_plugin makes the static library `Tessivar` (all of Source/ and JUCE,
# compiled once) and the VST3 bundle `Tessivar_VST3`. Tests, tools and benchmarks link `Tessivar`
# and never link juce:: modules a second time.
juce_add_plugin(Tessivar
    COMPANY_NAME "Morlade"
    PRODUCT_NAME "Tessivar"
    PLUGIN_MANUFACTURER_CODE Mrld
    PLUGIN_CODE Mrld
    VERSION 6.0.4
    FORMATS VST3
    VST3_CATEGORIES Fx EQ Mastering
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB_RECURSE TESSIVAR_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/Source/*.cpp ${CMAKE_SOURCE_DIR}/Source/*.h)
target_sources(Tessivar PRIVATE ${TESSIVAR_SOURCES})
target_include_directories(Tessivar PUBLIC ${CMAKE_SOURCE_DIR}/Source)

target_compile_definitions(Tessivar PUBLIC
    JUCE_USE_CURL=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_FLAC=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    TESSIVAR_VERSION_HEX=0x60004)

target_link_libraries(Tessivar
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_extra
    PUBLIC
        ClientAudioIntf
        PkgConfig::OPUS
        PkgConfig::FLAC
        zita::resampler
        Boost::headers
        Threads::Threads)

# Our own sources get our warning flags; JUCE's sources compiled into the same library do not.
get_target_property(TESSIVAR_WARNING_FLAGS tessivar_warnings INTERFACE_COMPILE_OPTIONS)
set_source_files_properties(${TESSIVAR_SOURCES} PROPERTIES COMPILE_OPTIONS "${TESSIVAR_WARNING_FLAGS}")
# The reverb's time ranges are expanded by single-precision accumulation; each addition must be
# rounded on its own, so that unit is never contracted or built with fast-math.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/Source/equipment/reverb/BricTimeRanges.cpp
    APPEND PROPERTY COMPILE_OPTIONS -ffp-contract=off -fno-fast-math)
if(TARGET PkgConfig::LIBSECRET)
    target_link_libraries(Tessivar PUBLIC PkgConfig::LIBSECRET)
    target_compile_definitions(Tessivar PUBLIC TESSIVAR_HAVE_LIBSECRET=1)
endif()

# Consumers of the core library (tests, tools, benchmarks) take its include directories and
# definitions through this interface target.
add_library(TessivarCore INTERFACE)
target_link_libraries(TessivarCore INTERFACE Tessivar tessivar_warnings)
target_include_directories(TessivarCore INTERFACE
    $<TARGET_PROPERTY:Tessivar,INCLUDE_DIRECTORIES>)
target_compile_definitions(TessivarCore INTERFACE
    $<TARGET_PROPERTY:Tessivar,COMPILE_DEFINITIONS>)

# The VST3 wrapper stands in for a VST2 version of the plug-in (the class id hosts expect, the
# VST2-compatible state chunk); the chunk structures it needs come from our own small header.
if(TARGET Tessivar_VST3)
    target_include_directories(Tessivar_VST3 PRIVATE ${CMAKE_SOURCE_DIR}/Source/processor/vst2compat)
endif()

# Export only the VST3 entry points from the bundle.
if(TARGET Tessivar_VST3 AND UNIX AND NOT APPLE)
    target_link_options(Tessivar_VST3 PRIVATE
        -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/vst3-exports.map)
endif()
