# A window that takes files dropped on it, for the end-to-end test of dragging out of a preview.
add_executable(drop_target "${CMAKE_CURRENT_LIST_DIR}/drop_target.cpp")
target_link_libraries(drop_target PRIVATE Qt6::Widgets vondle_flags)
add_dependencies(tst_endtoend drop_target)
