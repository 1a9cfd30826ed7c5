# Address and undefined-behaviour sanitizers for the whole build (the asan preset), and the
# same under libFuzzer (the fuzz preset). Every report is fatal: a finding that only prints a
# line lets the test or the fuzz run pass over it.
if(OSTREL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                        -fno-sanitize=vptr -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(OSTREL_FUZZ)
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all
                        -fno-omit-frame-pointer -fno-sanitize=vptr)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
