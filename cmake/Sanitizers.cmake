# TESSIVAR_SANITIZE: a comma-separated list handed to -fsanitize (address,undefined or thread),
# applied to everything the build compiles and links. tools/run-tests.sh uses it for its
# sanitizer passes (build-asan/, build-tsan/).
#
# TESSIVAR_FUZZ: the libFuzzer build (clang only). Everything is compiled with
# -fsanitize=fuzzer-no-link,address,undefined; the fuzz targets in tools/fuzz/ add the fuzzer's
# own main at link time. Configure it in its own build dir with CC=clang CXX=clang++.
set(TESSIVAR_SANITIZE "" CACHE STRING "Sanitizers to build with (e.g. address,undefined or thread)")
option(TESSIVAR_FUZZ "Build the libFuzzer targets in tools/fuzz (clang only)" OFF)

if(TESSIVAR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TESSIVAR_FUZZ needs clang: configure with CC=clang CXX=clang++")
    endif()
    if(TESSIVAR_SANITIZE)
        message(FATAL_ERROR "TESSIVAR_FUZZ already builds with address,undefined; leave TESSIVAR_SANITIZE empty")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
    # LeakSanitizer finds leaks here. JUCE's own leak counters would misfire: a fuzz target's
    # long-lived objects go at exit, after the counters of classes first used during the run.
    add_compile_definitions(JUCE_CHECK_MEMORY_LEAKS=0)
elseif(TESSIVAR_SANITIZE)
    add_compile_options(-fsanitize=${TESSIVAR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${TESSIVAR_SANITIZE})
    # GCC warns that ThreadSanitizer does not model the fences in Boost.Asio's headers.
    if(TESSIVAR_SANITIZE MATCHES "thread" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-tsan)
    endif()
endif()
