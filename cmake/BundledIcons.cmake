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

# Only the pictures the window draws are laid out and installed, not the whole set of three
# thousand: their names are read from the one table that maps the design's icon names to
# Phosphor (a test checks that every name in that table finds its file).
set(icon_table "${PROJECT_SOURCE_DIR}/ui/theme/IconLibrary.cpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${icon_table}")
file(STRINGS "${icon_table}" icon_rows REGEX "{u\"[a-z0-9-]+\", Weight::(Regular|Fill)}")
set(VONDLE_USED_ICONS)
foreach(row IN LISTS icon_rows)
    string(REGEX MATCH "{u\"([a-z0-9-]+)\", Weight::(Regular|Fill)}" _ "${row}")
    if(CMAKE_MATCH_2 STREQUAL "Fill")
        list(APPEND VONDLE_USED_ICONS "fill/${CMAKE_MATCH_1}-fill.svg")
    else()
        list(APPEND VONDLE_USED_ICONS "regular/${CMAKE_MATCH_1}.svg")
    endif()
endforeach()
list(REMOVE_DUPLICATES VONDLE_USED_ICONS)
if(NOT VONDLE_USED_ICONS)
    message(FATAL_ERROR "No icon names found in ${icon_table}")
endif()
