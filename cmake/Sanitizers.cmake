# TESSIVAR_SANITIZE: a comma-separated list handed to -fsanitize (address,undefined or thread).
set(TESSIVAR_SANITIZE "" CACHE STRING "Sanitizers to build with (e.g. address,undefined or thread)")
if(TESSIVAR_SANITIZE)
    add_compile_options(-fsanitize=${TESSIVAR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${TESSIVAR_SANITIZE})
endif()
