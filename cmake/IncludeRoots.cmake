# Every library reaches its headers through an include root of its own that holds only its folder
# (a symbolic link into the source tree), never through the project root. A target sees the
# folders of the libraries it links and nothing else, so an include that climbs to a higher layer,
# or crosses to a library the target does not link, fails to compile instead of only failing
# tests/check-layers.sh.
#
#   vondle_include_root(<target> <PUBLIC|PRIVATE> <folder>...)
#
# Each folder is given relative to the project root ("model", "integration/channel") and is
# included under that same path ("model/AppModel.h").
function(vondle_include_root target scope)
    set(root "${PROJECT_BINARY_DIR}/include-roots/${target}")
    foreach(folder IN LISTS ARGN)
        set(link "${root}/${folder}")
        get_filename_component(parent "${link}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${link}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} ${scope} "${root}")
endfunction()
