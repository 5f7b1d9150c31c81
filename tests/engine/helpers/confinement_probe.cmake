# The stand-in compressor that the confinement tests start under the engine's confinement.
add_executable(confinement_probe "${CMAKE_CURRENT_LIST_DIR}/confinement_probe.cpp")
target_link_libraries(confinement_probe PRIVATE vondle_flags)
add_dependencies(tst_confinement confinement_probe)
