# The version header every program includes ("VondleVersion.h", defining VONDLE_VERSION), written
# by VersionText.cmake on every build so that a new commit shows at once. Packaging sets
# VONDLE_VERSION_OVERRIDE, since its exported source tree has no git history.
set(VONDLE_VERSION_OVERRIDE "" CACHE STRING "Version text to build in instead of the git one")
set(version_header "${PROJECT_BINARY_DIR}/generated/version/VondleVersion.h")
add_custom_target(vondle_version_header
    COMMAND ${CMAKE_COMMAND} -DPROJECT_VERSION=${PROJECT_VERSION} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            -DOVERRIDE=${VONDLE_VERSION_OVERRIDE} -DOUTPUT=${version_header}
            -P "${PROJECT_SOURCE_DIR}/cmake/VersionText.cmake"
    BYPRODUCTS "${version_header}"
    COMMENT "Version text"
    VERBATIM)
add_library(vondle_version INTERFACE)
target_include_directories(vondle_version INTERFACE "${PROJECT_BINARY_DIR}/generated/version")
add_dependencies(vondle_version vondle_version_header)
