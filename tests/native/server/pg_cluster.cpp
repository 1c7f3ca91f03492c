/*
 * Runs a private PostgreSQL server as a child process and hands out databases on it. The
 * constructor creates the data folder with initdb, starts postgres and returns once the server
 * accepts connections, so conninfo() is usable right away. Both programs are launched through
 * as_owner() and start() and append to one log, whose text goes into the exceptions when they
 * fail. The destructor stops the server and waits for it before the folder member is destroyed.
 */
#include "pg_cluster.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace pawvella::testing {

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The folder of initdb and postgres: PAWVELLA_PG_BINDIR, else the newest Debian cluster version.
fs::path pg_bindir() {
  if (const char* dir = std::getenv("PAWVELLA_PG_BINDIR")) return dir;
  fs::path best;
  int best_version = -1;
  // With the error code, a missing folder gives an empty loop and so the clear message below, not
  // a filesystem exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    // Versions compare as numbers: "9.6" reads as 9 and "15" as 15, so 15 wins, where text order
    // would pick 9.6. A name that is no number reads as 0.
    const int version = std::atoi(entry.path().filename().c_str());
    if (version > best_version && fs::exists(entry.path() / "bin" / "initdb")) {
      best_version = version;
      best = entry.path() / "bin";
    }
  }
  if (best.empty()) throw std::runtime_error("no PostgreSQL server found (install postgresql, or set PAWVELLA_PG_BINDIR)");
  return best;
}

// Gives two hex digits a byte, so 18 bytes make 36 characters. None of them is a colon or
// backslash, which a passfile would need escaped.
std::string random_hex(size_t bytes) {
  std::random_device device;
  std::string out;
  constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<unsigned>(device()) & 0xffu;
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

void write_private(const fs::path& path, const std::string& text) {
  // O_EXCL fails on a path that already exists, and mode 0600 holds from creation on. libpq
  // ignores a passfile that group or others can read.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create " + path.string());
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path.string());
}

// Starts argv with stdout and stderr sent to `log`; with `tied`, the child gets SIGTERM when this
// process ends.
pid_t start(const std::vector<std::string>& args, const fs::path& log, bool tied) {
  // execv wants writable char pointers. They point into this copy, which must not change size once
  // they are taken.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Taken before the fork, so that the child can tell whether its parent is still the same
  // process.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    if (tied) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      // A parent that ended before prctl took effect would never trigger the signal; the changed
      // parent pid reveals that case.
      if (getppid() != parent) _exit(1);
    }
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      dup2(fd, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
    }
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output inherited
    // from the parent, and 127 shows up as a failed exit status in waitpid.
    _exit(127);
  }
  return pid;
}

}  // namespace

PgCluster::PgCluster(PgClusterOptions options) {
  root_ = geteuid() == 0;
  const fs::path bindir = pg_bindir();
  const fs::path& dir = dir_.path();
  const fs::path log = dir / "postgres.log";
  const std::string password = random_hex(18);
  if (root_) {
    // PostgreSQL refuses to run as root: the folder goes to its own user.
    const passwd* owner = getpwnam("postgres");
    if (!owner) throw std::runtime_error("running as root needs the postgres user (install postgresql)");
    if (chown(dir.c_str(), owner->pw_uid, owner->pw_gid) != 0) throw std::runtime_error("cannot chown " + dir.string());
    // The file is created by root with mode 0600, so initdb, running as postgres, can read it only
    // after the chown below. The log needs the same for the server's user.
    write_private(dir / "pwfile", password + "\n");
    if (chown((dir / "pwfile").c_str(), owner->pw_uid, owner->pw_gid) != 0) throw std::runtime_error("cannot chown pwfile");
    write_private(log, "");
    if (chown(log.c_str(), owner->pw_uid, owner->pw_gid) != 0) throw std::runtime_error("cannot chown log");
  } else {
    write_private(dir / "pwfile", password + "\n");
  }
  // The password travels in a file, which keeps it out of the process list.
  run_as_owner({(bindir / "initdb").string(), "-D", (dir / "data").string(), "-U", "pawvella",
                "--pwfile=" + (dir / "pwfile").string(), "--auth=scram-sha-256", "-E", "UTF8", "--no-locale",
                "--no-sync", "--no-instructions"});
  fs::remove(dir / "pwfile");
  passfile_ = dir / "passfile";
  // The fields are host, port, database, user and password; the stars let one line serve each
  // database made later. The file stays with the current user, whose libpq calls read it.
  write_private(passfile_, "*:*:*:pawvella:" + password + "\n");

  // An empty listen_addresses turns TCP off, and -k puts the socket in the temporary folder, where
  // conninfo() points.
  std::vector<std::string> args{(bindir / "postgres").string(),
                                "-D",
                                (dir / "data").string(),
                                "-k",
                                dir.string(),
                                "-c",
                                "listen_addresses=",
                                "-c",
                                "unix_socket_permissions=0700",
                                "-c",
                                "max_connections=" + std::to_string(options.max_connections),
                                "-c",
                                "synchronous_commit=off"};
  if (!options.durable) args.insert(args.end(), {"-c", "fsync=off", "-c", "full_page_writes=off"});
  pid_ = start(as_owner(args), log, true);
  const std::string probe = conninfo("postgres");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // PQping only asks whether the server takes connections. The loop also checks for an early exit,
  // so a bad start is reported at once and not after 60 seconds.
  while (PQping(probe.c_str()) != PQPING_OK) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("postgres exited at start: " + read_text(log));
    }
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("postgres did not start: " + read_text(log));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

PgCluster::~PgCluster() {
  if (pid_ <= 0) return;
  // A fast shutdown of the postmaster (as root, runuser's child), whose pid heads its lock file.
  std::istringstream lock(read_text(dir_.path() / "data" / "postmaster.pid"));
  pid_t postmaster = 0;
  if (lock >> postmaster && postmaster > 0) {
    // SIGINT makes the postmaster drop open sessions. The SIGTERM used as fallback lets it wait
    // for them to end, so a connection left open could hold up the waitpid below.
    kill(postmaster, SIGINT);
  } else {
    kill(pid_, SIGTERM);
  }
  int status = 0;
  // Members are destroyed after this body, so waiting here keeps the folder in place until the
  // child has ended.
  waitpid(pid_, &status, 0);
}

PgCluster& PgCluster::shared() {
  // Initialization is thread-safe and the cluster is destroyed at normal exit. If the constructor
  // throws, the next call tries again.
  static PgCluster cluster;
  return cluster;
}

std::vector<std::string> PgCluster::as_owner(std::vector<std::string> args) const {
  // As root, {initdb, -D} becomes {runuser, -u, postgres, --, initdb, -D}; the "--" keeps runuser
  // from taking the program's options as its own.
  if (root_) args.insert(args.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
  return args;
}

void PgCluster::run_as_owner(const std::vector<std::string>& args) const {
  const fs::path log = dir_.path() / "postgres.log";
  const pid_t pid = start(as_owner(args), log, false);
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal counts as failure too. The message names args[0], the real program, even
  // when runuser started it.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(args[0] + " failed: " + read_text(log));
  }
}

std::string PgCluster::create_database() {
  // Names run t1, t2 and so on, unique within this cluster. An SQL identifier cannot be a bound
  // parameter, so it is joined into the statement.
  const std::string name = "t" + std::to_string(++counter_);
  bool ok = false;
  // The name is made here, never taken from outside.
  pg_rows(conninfo("postgres"), "CREATE DATABASE " + name, &ok);
  if (!ok) throw std::runtime_error("cannot create database " + name);
  return name;
}

std::string PgCluster::conninfo(const std::string& database) const {
  return "host=" + dir_.path().string() + " dbname=" + database + " user=pawvella passfile=" + passfile_.string();
}

// Opens and closes a connection for each call, so no session state or open transaction carries
// over to the next one.
std::vector<std::vector<std::string>> pg_rows(const std::string& conninfo, const std::string& sql, bool* ok) {
  std::vector<std::vector<std::string>> rows;
  PGconn* db = PQconnectdb(conninfo.c_str());
  bool fine = PQstatus(db) == CONNECTION_OK;
  PGresult* result = fine ? PQexec(db, sql.c_str()) : nullptr;
  // A null result reads as a fatal error here, and PQclear accepts null, so a failed connection
  // takes the same path to the cleanup.
  const auto status = PQresultStatus(result);
  fine = fine && (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK);
  for (int r = 0; fine && r < PQntuples(result); ++r) {
    std::vector<std::string> row;
    // An SQL NULL comes back as an empty string and cannot be told from empty text.
    for (int c = 0; c < PQnfields(result); ++c) row.emplace_back(PQgetvalue(result, r, c));
    rows.push_back(std::move(row));
  }
  PQclear(result);
  PQfinish(db);
  if (ok) *ok = fine;
  return rows;
}

bool tests_use_postgres() {
  const char* store = std::getenv("PAWVELLA_TEST_STORE");
  return store && std::string_view(store) == "postgres";
}

}  // namespace pawvella::testing
