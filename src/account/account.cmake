# The account core: API client, records, session file, manager and status command.
pkg_check_modules(ACCOUNT_DEPS REQUIRED IMPORTED_TARGET libcurl libsodium openssl)

pawvella_add_area(account
  SOURCES record_reader.cpp account_records.cpp account_status.cpp token_protector.cpp session_file.cpp
          account_manager.cpp status_cmds.cpp api_client.cpp sync_run_result.cpp signin_replies.cpp
          signin_cmds.cpp profile_cmds.cpp device_cmds.cpp leaderboard_cmds.cpp
  LIBS pawvella_util pawvella_state_store pawvella_platform pawvella_commands nlohmann_json::nlohmann_json
       PkgConfig::ACCOUNT_DEPS)

# The bridge from the account manager's notices to the app's events (the only part that needs the shell).
pawvella_add_area(account_app SOURCES app_publisher.cpp LIBS pawvella_account pawvella_shell)

# The skin and keyboard stores' account gateway and their command bindings.
pawvella_add_area(account_skins SOURCES skin_cloud_account.cpp
  LIBS pawvella_account pawvella_skins pawvella_platform_linux pawvella_shell pawvella_commands)

# The sign-in, profile, device and sign-out commands bound to the app's events, skin list and tray.
pawvella_add_area(account_cmds SOURCES account_cmd_bindings.cpp run_account_sync.cpp
  LIBS pawvella_account_app pawvella_account_sync pawvella_skins pawvella_system_bindings pawvella_state_store pawvella_commands)
