# Address and undefined-behaviour sanitizers for the whole build (the asan preset).
if(OSTREL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                        -fno-sanitize=vptr -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(OSTREL_FUZZ)
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer
                        -fno-sanitize=vptr)
    add_link_options(-fsanitize=address,undefined)
endif()
