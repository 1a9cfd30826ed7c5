# Warning flags applied to every target of the project (not to third-party code).
function(ostrel_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
