// Opens the store a --database setting names: "postgres:<libpq connection string>" or a SQLite file.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "store/store.h"

namespace pawvella::server {

inline constexpr const char* kPostgresPrefix = "postgres:";

[[nodiscard]] bool is_postgres_setting(const std::string& database);
// The refusal of a setting that cannot be used (a password in a connection string); empty when fine.
[[nodiscard]] std::string check_database_setting(const std::string& database);
// The open store, or the reason it could not be opened. `pool_size` bounds PostgreSQL connections, and is
// the number of SQLite's reading connections.
[[nodiscard]] std::variant<std::unique_ptr<Store>, std::string> open_store(const std::string& database,
                                                                           size_t pool_size);

}  // namespace pawvella::server
