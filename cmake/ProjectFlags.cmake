# Flags every target of the project takes, through the INTERFACE target vondle_flags.
add_library(vondle_flags INTERFACE)
target_compile_options(vondle_flags INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wshadow -Wnon-virtual-dtor
    -fstack-protector-strong)
target_compile_definitions(vondle_flags INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS
    _FORTIFY_SOURCE=2)
if(VONDLE_WERROR)
    target_compile_options(vondle_flags INTERFACE -Werror)
endif()
if(VONDLE_SANITIZE)
    target_compile_options(vondle_flags INTERFACE
        -fsanitize=address,undefined,leak -fno-omit-frame-pointer -U_FORTIFY_SOURCE)
    target_link_options(vondle_flags INTERFACE -fsanitize=address,undefined,leak)
endif()
if(VONDLE_FUZZ)
    # Every library the fuzz targets link is instrumented for coverage and checked by the address
    # and undefined-behaviour sanitizers; any undefined behaviour ends the run as a finding.
    # clang 14 cannot emit the function-type check beside the coverage counters ("Cannot
    # represent a difference across sections"), so that one check is left out.
    target_compile_options(vondle_flags INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
        -fno-sanitize-recover=all
        -fno-omit-frame-pointer -U_FORTIFY_SOURCE)
    target_link_options(vondle_flags INTERFACE -fsanitize=address,undefined)
endif()
