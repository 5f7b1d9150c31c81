# The 7-Zip console build that scripts/setup fetched and verified into .deps/7zip.
set(VONDLE_BUNDLED_7ZZ "${PROJECT_SOURCE_DIR}/.deps/7zip/7zz" CACHE FILEPATH
    "Verified 7zz to ship among the resources")
set(VONDLE_BUNDLED_7ZZ_LICENSE "${PROJECT_SOURCE_DIR}/.deps/7zip/License.txt" CACHE FILEPATH
    "Licence text of the bundled 7zz")
if(NOT EXISTS "${VONDLE_BUNDLED_7ZZ}")
    message(FATAL_ERROR "The bundled 7zz is missing at ${VONDLE_BUNDLED_7ZZ}: run scripts/setup")
endif()
