# cmake -DPROJECT_VERSION=x.y.z -DSOURCE_DIR=dir [-DOVERRIDE=text] [-DOUTPUT=header] [-DCLEAN=ON]
#       -P VersionText.cmake
# The one version text of vondle: the project's version, and in a development build the commit
# it was built from. A checkout at the tag v<version> is that release and says only the version;
# any other commit appends "+git." and the commit's description ("+git.1a2b3c4d5",
# "+git.1a2b3c4d5.dirty" with uncommitted changes unless CLEAN is set), which Debian's version
# syntax accepts as it is. A tree without git history (an exported source tree) says the version,
# or OVERRIDE, which the packaging passes so the package and its programs carry one text.
# With OUTPUT the text is written as a C++ header, replaced only when it changed, so that a build
# recompiles nothing when the commit stays the same; without it the text is printed.
if(NOT DEFINED PROJECT_VERSION OR NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "VersionText.cmake needs PROJECT_VERSION and SOURCE_DIR")
endif()

set(text "${PROJECT_VERSION}")
if(OVERRIDE)
    set(text "${OVERRIDE}")
elseif(EXISTS "${SOURCE_DIR}/.git")
    find_program(GIT git)
    if(GIT)
        execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" tag --points-at HEAD
            OUTPUT_VARIABLE tags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        set(dirty --dirty)
        if(CLEAN)
            set(dirty)
        endif()
        execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" describe --always --abbrev=9 ${dirty}
                                --exclude "*"
            OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
            RESULT_VARIABLE failed)
        string(REGEX MATCH "(^|\n)v${PROJECT_VERSION}($|\n)" released "${tags}")
        if(NOT failed AND commit AND (NOT released OR commit MATCHES "-dirty$"))
            string(REPLACE "-" "." commit "${commit}")
            set(text "${PROJECT_VERSION}+git.${commit}")
        endif()
    endif()
endif()

if(NOT DEFINED OUTPUT)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${text}")
    return()
endif()
set(header "#pragma once\n// Written by cmake/VersionText.cmake.\n#define VONDLE_VERSION \"${text}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL header)
    file(WRITE "${OUTPUT}" "${header}")
endif()
