# The Phosphor icons (regular and fill weights) that scripts/setup fetched and verified into
# .deps/phosphor. The marker is written only after the tarball's hash matched, so its presence
# says the folders beside it are complete.
set(VONDLE_BUNDLED_ICONS "${PROJECT_SOURCE_DIR}/.deps/phosphor" CACHE PATH
    "Verified Phosphor icons to ship among the resources")
set(VONDLE_BUNDLED_ICONS_MARKER "${VONDLE_BUNDLED_ICONS}/.verified-sha256")
set(VONDLE_BUNDLED_ICONS_LICENSE "${VONDLE_BUNDLED_ICONS}/LICENSE")
foreach(required regular fill LICENSE .verified-sha256)
    if(NOT EXISTS "${VONDLE_BUNDLED_ICONS}/${required}")
        message(FATAL_ERROR
            "The bundled Phosphor icons are missing at ${VONDLE_BUNDLED_ICONS} "
            "(no ${required}): run scripts/setup")
    endif()
endforeach()
