/*
 * Picks the store by the form of the setting: text after the prefix goes to PostgresStore as a
 * connection string, and a setting without the prefix goes to SqliteStore as it stands.
 */
#include "store/open_store.h"

#include "store/pg_link.h"
#include "store/postgres_store.h"
#include "store/sqlite_store.h"

namespace pawvella::server {

bool is_postgres_setting(const std::string& database) { return database.starts_with(kPostgresPrefix); }

std::string check_database_setting(const std::string& database) {
  if (!is_postgres_setting(database)) return {};
  return pg::check_conninfo(database.substr(std::char_traits<char>::length(kPostgresPrefix)));
}

std::variant<std::unique_ptr<Store>, std::string> open_store(const std::string& database, size_t pool_size) {
  // Both open calls answer with their own store type or an error text; this widens either to the
  // shared variant, moving the store out.
  const auto take = [](auto opened) -> std::variant<std::unique_ptr<Store>, std::string> {
    if (auto* error = std::get_if<std::string>(&opened)) return *error;
    return std::unique_ptr<Store>(std::move(std::get<0>(opened)));
  };
  if (is_postgres_setting(database)) {
    return take(PostgresStore::open(database.substr(std::char_traits<char>::length(kPostgresPrefix)), pool_size));
  }
  return take(SqliteStore::open(database, pool_size));
}

}  // namespace pawvella::server
