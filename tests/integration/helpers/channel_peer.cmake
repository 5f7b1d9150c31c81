# Separate processes for the channel tests: launches racing for one location, an instance that
# is killed, and a peer of another user.
add_executable(channel_peer "${CMAKE_CURRENT_LIST_DIR}/channel_peer.cpp")
target_link_libraries(channel_peer PRIVATE vondle_channel vondle_flags)
add_dependencies(tst_channel channel_peer)
