// Two `ventarw serve` processes over one database, as two host nodes of a
// board, on each engine: a caller who signs in on the second node while
// their session on the first is open ends that first session (its dialog
// closed with Cancel, as a line that drops), and the second one works on.
#include "tests/browser/http/web_client.h"
#include "tests/integration/ventarw_fixture.h"
#include "tests/support/postgres_schema.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <optional>
#include <regex>
#include <thread>

extern char** environ;

namespace {

constexpr const char* kRegistration = "C:\\REGISTER.DLG,C:\\REGISTER.RES";
constexpr const char* kPassword = "harbour lights 57";

// One node: `ventarw serve` on a free loopback port, its log in a file.
class ServeNode {
 public:
  ServeNode(const std::string& name, const std::filesystem::path& folder, std::vector<std::string> args)
      : out_((folder / (name + ".out")).string()), log_((folder / (name + ".log")).string()) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    args.insert(args.begin(), VENTARW_PROGRAM);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, VENTARW_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // The first line names the port; a bounded wait for it.
    const std::regex serving("on http://127\\.0\\.0\\.1:(\\d+)/");
    for (int i = 0; pid_ != 0 && i < 1000 && port_ == 0; ++i) {
      std::smatch found;
      const std::string said = read_bytes(out_);
      if (std::regex_search(said, found, serving))
        port_ = std::stoi(found[1].str());
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~ServeNode() { stop(); }

  int port() const { return port_; }
  std::string log() const { return read_bytes(log_); }
  // "SHA256:..." of the SSH host key, as the start line names it; "" for none.
  std::string host_key() const {
    std::smatch found;
    const std::string said = read_bytes(out_);
    return std::regex_search(said, found, std::regex("host key (SHA256:[^)]+)\\)")) ? found[1].str() : "";
  }
  // The log is written by a thread of its own: a bounded wait for a line.
  bool logged(const std::string& text) const {
    for (int i = 0; i < 500; ++i) {
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Ends the node as the sysop's Ctrl-C does, and waits for it.
  void stop() {
    if (pid_ == 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  std::string out_;
  std::string log_;
  pid_t pid_ = 0;
  int port_ = 0;
};

enum class Engine { Sqlite, Postgres };

class TwoNodes : public VentarwRun, public ::testing::WithParamInterface<Engine> {
 protected:
  void SetUp() override {
    if (GetParam() == Engine::Postgres) {
      schema.emplace();
      db = schema->address();
    }
    use_example("registration");
    ASSERT_EQ(with_db({"users", "passwd"}, {"--id", "57"}, std::string(kPassword) + "\n").exit_code, 0);
  }

  // `more` options before the argument line; each node runs in `folder`.
  std::unique_ptr<ServeNode> node(const std::string& name, std::vector<std::string> more = {},
                                  const std::filesystem::path& folder = {}) const {
    std::vector<std::string> args{
        "serve", "--db", db, "--drive", "C=" + drive_c, "--now", "2026-12-22T14:05:00", "--listen", "127.0.0.1:0"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(kRegistration);
    auto started = std::make_unique<ServeNode>(name, folder.empty() ? work.path() : folder, args);
    EXPECT_NE(started->port(), 0) << name << " did not start: " << started->log();
    return started;
  }

  // Who holds the caller's session, as the sessions table says: "" for nobody.
  std::string session_rows() {
    const std::string sql = "SELECT count(*) || ' ' || coalesce(min(node), '') FROM sessions";
    if (schema) return schema->query_text(sql);
    sqlite3* file = nullptr;
    std::string text;
    if (sqlite3_open_v2(db.c_str(), &file, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v2(file, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
          sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
        text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      sqlite3_finalize(statement);
    }
    sqlite3_close(file);
    return text;
  }

  std::optional<PostgresSchema> schema;
};

// A dialog waits for the caller on the page /dialog shows.
bool dialog_waits(WebClient& client) {
  const WebClient::Reply page = client.get("/dialog");
  return page.status == 200 && !WebClient::value_of(page.body, "dialog").empty();
}

TEST_P(TwoNodes, SigningInOnASecondNodeEndsTheSessionOnTheFirst) {
  const std::unique_ptr<ServeNode> a = node("a");
  const std::unique_ptr<ServeNode> b = node("b");
  ASSERT_TRUE(a->port() != 0 && b->port() != 0);

  WebClient on_a(a->port());
  ASSERT_TRUE(on_a.sign_in("57", kPassword)) << a->log();
  ASSERT_TRUE(dialog_waits(on_a)) << a->log();
  const std::string held_by_a = session_rows();
  EXPECT_TRUE(held_by_a.starts_with("1 ")) << held_by_a;
  EXPECT_EQ(held_by_a.find(on_a.cookies()["ventarw_session"]), std::string::npos) << "the cookie is in the table";

  WebClient on_b(b->port());
  ASSERT_TRUE(on_b.sign_in("57", kPassword)) << b->log();
  ASSERT_TRUE(dialog_waits(on_b)) << b->log();
  const std::string held_by_b = session_rows();
  EXPECT_TRUE(held_by_b.starts_with("1 ")) << held_by_b;
  EXPECT_NE(held_by_b, held_by_a) << "the second sign-in did not take the row";

  // A's next request finds the session gone and asks for a sign-in again.
  const WebClient::Reply again = on_a.get("/dialog");
  EXPECT_EQ(again.status, 303);
  EXPECT_EQ(again.location, "/");
  EXPECT_EQ(on_a.get("/").location, "/signin");
  EXPECT_TRUE(a->logged("caller 57 signed in on another node; the session here ends")) << a->log();
  EXPECT_TRUE(a->logged("caller 57 left, the dialog closed with Cancel")) << a->log();

  // A's end left B's row alone: B's session goes on, and its end clears the row.
  EXPECT_TRUE(dialog_waits(on_b)) << b->log();
  EXPECT_EQ(session_rows(), held_by_b);
  EXPECT_EQ(b->log().find("caller 57 left"), std::string::npos) << b->log();
  b->stop();
  EXPECT_TRUE(session_rows().starts_with("0")) << session_rows();
}

// Two nodes, each in a folder of its own as on two machines, started at once
// over one database and one key file (on the shared drive): callers' SSH
// clients meet one host key whichever node answers. Over a database server
// the file must be named, since no folder belongs to the board there.
TEST_P(TwoNodes, BothNodesShowCallersTheSameSshHostKey) {
  const std::string key = work.native("C/ssh-host-key");
  std::filesystem::create_directories(work.path() / "a");
  std::filesystem::create_directories(work.path() / "b");
  const std::vector<std::string> ssh{"--ssh", "127.0.0.1:0", "--ssh-host-key", key};
  const std::unique_ptr<ServeNode> a = node("a", ssh, work.path() / "a");
  const std::unique_ptr<ServeNode> b = node("b", ssh, work.path() / "b");
  ASSERT_TRUE(a->port() != 0 && b->port() != 0);
  EXPECT_TRUE(a->host_key().starts_with("SHA256:")) << a->host_key();
  EXPECT_EQ(a->host_key(), b->host_key());
  EXPECT_EQ(std::filesystem::status(key).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  for (const char* folder : {"a", "b"})
    EXPECT_FALSE(std::filesystem::exists(work.path() / folder / "ventarw-ssh-host-key")) << "a key in " << folder;
  const std::string secret_line = read_bytes(key).substr(0, 40);
  EXPECT_EQ(a->log().find(secret_line), std::string::npos) << "the log shows the private key";

  if (GetParam() == Engine::Postgres) {
    const Outcome unnamed =
        ventarw({"serve", "--db", db, "--drive", "C=" + drive_c, "--no-web", "--ssh", "127.0.0.1:0", kRegistration});
    EXPECT_EQ(unnamed.exit_code, 2);
    EXPECT_NE(unnamed.err.find("give --ssh-host-key FILE"), std::string::npos) << unnamed.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, TwoNodes, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& row) {
                           return row.param == Engine::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
