// `ventarw serve` on either engine: a caller signs in with the password set
// by `users passwd`, answers the registration in the browser's form, and the
// answers file and the caller's record change as a run changes them.
#include "bench/load/serve_process.h"
#include "bench/load/web_caller.h"
#include "tests/integration/engine_fixture.h"

#include <optional>

namespace {

namespace load = ventarw::web::load;

constexpr const char* kCallerPassword = "served horse 57";

// Stops the server however the test ends.
class Server {
 public:
  Server(const std::vector<std::string>& args, const std::filesystem::path& log)
      : process_(load::start_serve(VENTARW_PROGRAM, args, log)) {}
  ~Server() { stop(); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  int port() const { return process_.port; }
  int stop() {
    if (stopped_) return *stopped_;
    stopped_ = load::stop_serve(process_);
    return *stopped_;
  }

 private:
  load::ServeProcess process_;
  std::optional<int> stopped_;
};

using ServedOnEngine = EngineTest<>;

INSTANTIATE_TEST_SUITE_P(Engines, ServedOnEngine, kEngines, engine_id);

TEST_P(ServedOnEngine, ACallerSignsInAnswersTheRegistrationAndTheRecordChanges) {
  use_example("registration");
  const Outcome passwd = with_db({"users", "passwd"}, {"--id", "57"}, std::string(kCallerPassword) + "\n");
  ASSERT_EQ(passwd.exit_code, 0) << passwd.err;
  const std::string log = work.native("serve.log");
  Server server(
      {"--db", db, "--drive", "C=" + drive_c, "--now", "2026-12-22T14:05:00", "C:\\REGISTER.DLG,C:\\REGISTER.RES"},
      log);

  load::Caller wrong(server.port());
  EXPECT_FALSE(load::sign_in(wrong, 57, "served horse 58"));
  load::Caller caller(server.port());
  ASSERT_TRUE(load::sign_in(caller, 57, kCallerPassword));
  const auto dialog = caller.get("/dialog");
  ASSERT_TRUE(dialog && dialog->status == 200);
  load::Fields fields = load::registration_answers(dialog->body, 57);
  fields.emplace_back("close", "1");
  const auto ok = caller.post("/dialog", fields);
  ASSERT_TRUE(ok) << "no answer to the OK";
  EXPECT_EQ(ok->status, 303) << ok->body;
  const auto done = caller.get("/dialog");
  ASSERT_TRUE(done);
  EXPECT_NE(done->body.find("The questionnaire is over"), std::string::npos) << done->body;
  EXPECT_EQ(server.stop(), 0);

  EXPECT_NE(read_bytes(drive_c + "/ANSWERS.TXT").find(load::marker(57)), std::string::npos);
  const nlohmann::json after = user(57);
  EXPECT_EQ(after["CITY"], "Loadtown");
  EXPECT_EQ(after["USERBALANCE"], 35);  // AV,BALANCE,10 through Corvex, from 25
  EXPECT_EQ(user(102)["USERBALANCE"], 140);
  EXPECT_EQ(read_bytes(log).find(kServerPassword), std::string::npos) << read_bytes(log);
  // The sysop learns where the caller's OK put the answers: the DOS name and the file here.
  EXPECT_NE(
      read_bytes(log).find("caller 57: the answers were written to C:\\ANSWERS.TXT (" + drive_c + "/ANSWERS.TXT)"),
      std::string::npos)
      << read_bytes(log);
}

// Scripts with an error are served only when the sysop insists; the log
// keeps what the check found, warnings too.
TEST_P(ServedOnEngine, ForceServesScriptsWithAnErrorAndLogsTheFindings) {
  use_example("registration");
  work.write("C/NOOK.DLG", "DS,1,10,10,200,100,T\r\nXB,1\r\nBS,10,80,CANCEL,Cancel\r\n");
  work.write("C/NOOK.RES", "R,T,C:\\ANSWERS.TXT\r\nLT,x\r\n");
  const std::string log = work.native("serve.log");
  Server server({"--db", db, "--drive", "C=" + drive_c, "--force", "C:\\NOOK.DLG,C:\\NOOK.RES"}, log);
  EXPECT_EQ(server.stop(), 0);
  const std::string logged = read_bytes(log);
  for (const char* line :
       {"/NOOK.DLG:2: warning: unknown command code \"XB\"", "/NOOK.DLG: error: the dialog has no OK button",
        "ventarw: warning: the scripts have an error (above); serving them all the same (--force)"})
    EXPECT_NE(logged.find(line), std::string::npos) << line << "\nin:\n" << logged;
}

}  // namespace
