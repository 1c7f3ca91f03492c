# Window occlusion: the walk over the windows above a window, shared with window control.
pawvella_add_area(system_windows SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_walk.cpp LIBS pawvella_platform)
