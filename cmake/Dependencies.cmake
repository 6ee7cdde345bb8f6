# Every dependency comes from Debian's packages (see tools/setup.sh).
find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED)
find_package(Protobuf REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(OPUS REQUIRED IMPORTED_TARGET opus)
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
pkg_check_modules(LIBSECRET IMPORTED_TARGET libsecret-1)
find_package(Boost 1.74 REQUIRED)

# zita-resampler ships no pkg-config file.
find_library(ZITA_RESAMPLER_LIBRARY NAMES zita-resampler REQUIRED)
find_path(ZITA_RESAMPLER_INCLUDE_DIR zita-resampler/resampler.h REQUIRED)
add_library(zita::resampler UNKNOWN IMPORTED)
set_target_properties(zita::resampler PROPERTIES
    IMPORTED_LOCATION ${ZITA_RESAMPLER_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${ZITA_RESAMPLER_INCLUDE_DIR})

# Warnings for our own code (never for generated code).
add_library(tessivar_warnings INTERFACE)
target_compile_options(tessivar_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(CI_WARNINGS_AS_ERRORS)
    target_compile_options(tessivar_warnings INTERFACE -Werror)
endif()
