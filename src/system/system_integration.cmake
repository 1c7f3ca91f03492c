# Start at login, elevation, links, install diagnostics, and the bindings of the updater, weather and
# system commands.
pawvella_add_area(system_integration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/autostart.cpp ${CMAKE_CURRENT_LIST_DIR}/elevated_task_xml.cpp
          ${CMAKE_CURRENT_LIST_DIR}/link_opener.cpp ${CMAKE_CURRENT_LIST_DIR}/install_diagnostics.cpp
          ${CMAKE_CURRENT_LIST_DIR}/privilege.cpp 
  LIBS pawvella_platform pawvella_input_hook pawvella_util nlohmann_json::nlohmann_json)

pawvella_add_area(system_bindings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_bindings.cpp ${CMAKE_CURRENT_LIST_DIR}/system_hooks.cpp
  LIBS pawvella_system_integration pawvella_shell pawvella_updater pawvella_weather pawvella_account pawvella_commands
       pawvella_state_store pawvella_cursor_skin)
