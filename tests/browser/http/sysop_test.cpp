// The sysop's pages over HTTP: who gets them (a sysop the setting names;
// anyone else the 404 of a path that does not exist, and under --open
// nobody), the delete's token and Origin, escaping of what callers typed,
// and the export's download headers and formula guard.
#include "emulator/core/memory_store.h"
#include "emulator/core/sysops.h"
#include "emulator/web/web_server.h"
#include "platform/dos_path.h"
#include "tests/browser/http/web_client.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ventarw::web::ServeOptions;
using ventarw::web::WebServer;

const fs::path kExamples = BRENVIK_EXAMPLES;
constexpr const char* kPassword = "correct horse";
// Holds both angle brackets and double quotes, so a page that escapes just one kind still fails
// the checks on it.
constexpr const char* kHostile = "<script>alert(\"x\")</script>";

// The hash is made on the first call and kept, since Argon2 is slow by design and each sign-in
// asks for it again.
const std::string& password_hash() {
  static const std::string hash = [] {
    // sodium_init gives 1 when the library is already set up, so just a negative result counts as
    // failure.
    if (sodium_init() < 0) std::abort();
    char out[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str_alg(out, kPassword, std::strlen(kPassword), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
      std::abort();
    return std::string(out);
  }();
  return hash;
}

// One page of the survey as a caller answered it: a hostile label and text,
// and a text a spreadsheet would run.
ventarw::AnswerSet answered(std::uint32_t user, const std::string& run, const std::string& text) {
  // The run and page are what callers vary: sets that share a run are pages of one application,
  // which goes by the number of its first set.
  ventarw::AnswerSet set;
  set.run = run;
  set.page = 1;
  set.questionnaire = "C:\\PAGE1.DLG,C:\\PAGE1.RES";
  set.dialog_script = "C:\\PAGE1.DLG";
  set.user_id = user;
  set.answered = "2027-01-05T10:00:00";
  set.line = "web";
  ventarw::AnswerControl edit;
  edit.item = 2;
  edit.kind = "edit box";
  edit.label = kHostile;
  edit.text = text;
  ventarw::AnswerControl list;
  list.item = 3;
  list.kind = "list box";
  list.label = "Colour \"best\"";
  list.chosen = {{1, "<b>blue</b>"}};
  set.controls = {edit, list};
  return set;
}

class Sysop : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both users can sign in, but the setting below names 57 and not 102, so 102 stands for a
    // caller who is known and still no sysop.
    for (const std::uint32_t id : {57u, 102u}) {
      ventarw::UserRecord record;
      record.ID = id;
      record.FIRST = "x";
      store_.save_user(record);
    }
    ventarw::Settings settings;
    settings.sysops = "7, 57";
    store_.save_settings(settings);
    store_.save_answer_set(answered(102, "r1", "=cmd|' /C calc'!A0"));
    store_.save_answer_set(answered(102, "r2", "@SUM(1+1)"));
    store_.save_answer_set(answered(57, "r3", kHostile));
    ventarw::AnswerSet second = answered(57, "r3", "page two");
    second.page = 2;
    second.questionnaire = "C:\\PAGE2.DLG,C:\\PAGE2.RES";
    second.dialog_script = "C:\\PAGE2.DLG";
    store_.save_answer_set(second);  // set 4: a page, but no application's number
  }
  void TearDown() override {
    // stop() has to come before join(), which waits for run() to return. A thread still joinable
    // when the fixture is destroyed would end the whole program.
    if (server_) server_->stop();
    if (runner_.joinable()) runner_.join();
  }
  void serve(bool open = false) {
    work_.copy_in(kExamples / "survey", "c");
    dos_map_drive('C', work_.native("c"));
    ServeOptions options;
    // Port 0 lets the system pick a free one. bind() reports it before the thread starts, so port_
    // is set by the time a test builds its client.
    options.listen = {"127.0.0.1", 0};
    options.open = open;
    options.plugin = BRENVIK_MODULE_FILE;
    options.module_dirs = {fs::path(BRENVIK_MODULE_FILE).parent_path()};
    options.now = ventarw::parse_iso_date_time("2027-01-05T12:00:00");
    options.argline = "C:\\PAGE1.DLG,C:\\PAGE1.RES";
    options.log = &log_;
    server_ = std::make_unique<WebServer>(options, store_, [](std::uint32_t id) -> std::optional<std::string> {
      if (id == 57 || id == 102) return password_hash();
      return std::nullopt;
    });
    port_ = server_->bind();
    runner_ = std::thread([this] { server_->run(); });
  }
  WebClient signed_in(const char* id) {
    WebClient client(port_);
    EXPECT_TRUE(client.sign_in(id, kPassword));
    return client;
  }
  // How many sets a user has kept, as the delete's question counts them to
  // a sysop: the store is the server's while it runs.
  static std::size_t kept(WebClient& sysop, std::uint32_t user) {
    const std::string page = sysop.get("/sysop/user/" + std::to_string(user) + "/delete").body;
    std::smatch m;
    // The pattern stops before the plural, so it fits one set or several. A page with neither
    // wording, such as a 404, fails the expectation below and still returns 0.
    if (std::regex_search(page, m, std::regex("Delete (\\d+) answer set"))) return std::stoul(m[1].str());
    EXPECT_NE(page.find("has no answer sets kept"), std::string::npos) << page;
    return 0;
  }

  TempFolder work_;
  std::ostringstream log_;
  // Declared before server_, which is handed this store, so it is destroyed after it; the same
  // goes for log_.
  ventarw::MemoryStore store_;
  std::unique_ptr<WebServer> server_;
  std::thread runner_;
  int port_ = 0;
};

// Paths that answer 200 to a sysop, so a 404 on one of them comes from who asked. The delete path
// is harmless in a loop because a GET of it just asks the question.
const char* const kSysopPaths[] = {
    "/sysop",
    "/sysop/application/1",
    "/sysop/summary?questionnaire=C:%5CPAGE1.DLG",
    "/sysop/export.csv",
    "/sysop/export.json",
    "/sysop/user/102/delete",
};

TEST_F(Sysop, AnyoneButASysopGetsTheNotFoundOfAPathThatDoesNotExist) {
  serve();
  WebClient nobody(port_);
  WebClient caller = signed_in("102");
  // The reply to an unknown path is the yardstick: status and body must match it, or the
  // difference would tell a caller that the sysop's pages exist.
  const WebClient::Reply unknown = nobody.get("/no/such/page");
  ASSERT_EQ(unknown.status, 404);
  for (const char* path : kSysopPaths)
    for (WebClient* client : {&nobody, &caller}) {
      const WebClient::Reply reply = client->get(path);
      EXPECT_EQ(reply.status, 404) << path;
      EXPECT_EQ(reply.body, unknown.body) << path;
      EXPECT_EQ(reply.location, "") << path;
    }
  for (WebClient* client : {&nobody, &caller}) {
    const std::string token = WebClient::value_of(client->get("/dialog").body, "token");
    // A sysop with a bad token gets 403; here it must be 404, so that the post gives away no more
    // than the GET does.
    EXPECT_EQ(client->post("/sysop/user/102/delete", {{"token", token}}).status, 404);
  }
  WebClient sysop = signed_in("57");
  // Still two sets, so the refused posts deleted nothing.
  EXPECT_EQ(kept(sysop, 102), 2u);
  for (const char* path : kSysopPaths) EXPECT_EQ(sysop.get(path).status, 200) << path;
  // Set 4 is the second page of application 3. 99999999999 does not fit in 32 bits and must be
  // refused, not wrapped round to user 1215752191.
  for (const char* path : {"/sysop/application/99", "/sysop/application/4", "/sysop/user/99999999999/delete"})
    EXPECT_EQ(sysop.get(path).status, 404) << path << ": no application numbered so";
}

TEST_F(Sysop, UnderOpenThePagesAreNotServed) {
  serve(true);
  WebClient anyone(port_);
  // Shows that the server is up and lets a caller in without signing in, so the 404s below are
  // real answers.
  ASSERT_EQ(anyone.get("/").location, "/dialog");
  for (const char* path : kSysopPaths) EXPECT_EQ(anyone.get(path).status, 404) << path;
}

TEST_F(Sysop, TheDeleteAsksFirstAndWantsTheSessionsTokenAndItsOwnOrigin) {
  serve();
  WebClient sysop = signed_in("57");
  const WebClient::Reply asked = sysop.get("/sysop/user/102/delete");
  EXPECT_NE(asked.body.find("Delete 2 answer sets of user 102"), std::string::npos) << asked.body;
  EXPECT_EQ(kept(sysop, 102), 2u) << "the question deletes nothing";
  const std::string token = WebClient::value_of(asked.body, "token");
  EXPECT_EQ(sysop.post("/sysop/user/102/delete", {}).status, 403);
  // One character too many in front: a token that is present but wrong is refused like a missing
  // one.
  EXPECT_EQ(sysop.post("/sysop/user/102/delete", {{"token", "0" + token}}).status, 403);
  sysop.headers().emplace("Origin", "http://elsewhere.example");
  // The token is the right one here, so the 403 comes from the Origin alone.
  EXPECT_EQ(sysop.post("/sysop/user/102/delete", {{"token", token}}).status, 403);
  EXPECT_EQ(kept(sysop, 102), 2u);
  // The headers are a multimap: without the clear, the second emplace would send both Origins.
  sysop.headers().clear();
  sysop.headers().emplace("Origin", "http://127.0.0.1:" + std::to_string(port_));
  // The same token as in the refused post, which therefore did not use it up.
  const WebClient::Reply done = sysop.post("/sysop/user/102/delete", {{"token", token}});
  EXPECT_EQ(done.status, 200);
  EXPECT_NE(done.body.find("2 answer sets of user 102 deleted from the database. The answers files were not touched."),
            std::string::npos)
      << done.body;
  EXPECT_EQ(kept(sysop, 102), 0u);
  // User 57's two pages of run r3 stay, since the delete goes by user.
  EXPECT_EQ(kept(sysop, 57), 2u);
}

TEST_F(Sysop, WhatCallersTypedIsEscapedOnEveryPage) {
  serve();
  WebClient sysop = signed_in("57");
  for (const char* path : {"/sysop", "/sysop/application/3", "/sysop/summary"}) {
    const WebClient::Reply reply = sysop.get(path);
    ASSERT_EQ(reply.status, 200) << path;
    EXPECT_EQ(reply.body.find("<script>"), std::string::npos) << path << "\n" << reply.body;
    EXPECT_EQ(reply.body.find("<b>blue"), std::string::npos) << path;
    EXPECT_NE(reply.headers.find("Content-Security-Policy"), reply.headers.end()) << path;
  }
  // The positive half of the check: the text is shown in escaped form, not merely left out.
  EXPECT_NE(sysop.get("/sysop/application/3").body.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;"),
            std::string::npos);
  const std::string summary = sysop.get("/sysop/summary").body;
  EXPECT_NE(summary.find("role=\"img\""), std::string::npos);
  // The first pages of r1, r2 and r3 each chose blue, 3 of 3 or 100.0%. Page two of r3 chose it
  // too but belongs to another questionnaire, so the count is not 4.
  EXPECT_NE(summary.find("<th scope=\"row\">&lt;b&gt;blue&lt;/b&gt;</th><td>3</td><td>100.0%</td>"), std::string::npos)
      << summary;
  // A filter typed into the form comes back escaped in its box.
  const std::string list = sysop.get("/sysop?questionnaire=%22%3E%3Cscript%3E").body;
  // The filter decodes to a quote, a bracket and a script tag, which unescaped would close the
  // value attribute and start an element.
  EXPECT_EQ(list.find("\"><script>"), std::string::npos);
  EXPECT_NE(list.find("value=\"&quot;&gt;&lt;script&gt;\""), std::string::npos);
}

TEST_F(Sysop, TheExportIsADownloadWithTheFiltersAndTheGuard) {
  serve();
  WebClient sysop = signed_in("57");
  const WebClient::Reply csv = sysop.get("/sysop/export.csv?user=102");
  ASSERT_EQ(csv.status, 200);
  EXPECT_EQ(csv.headers.find("Content-Disposition")->second, "attachment; filename=\"answers.csv\"");
  EXPECT_EQ(csv.headers.find("Content-Type")->second, "text/csv; charset=utf-8");
  EXPECT_NE(csv.headers.find("X-Content-Type-Options"), csv.headers.end());
  // The guard is a single quote put before the formula's first character, inside the quoted cell.
  EXPECT_NE(csv.body.find("\"'=cmd|' /C calc'!A0\""), std::string::npos) << csv.body;
  EXPECT_NE(csv.body.find("\"'@SUM(1+1)\""), std::string::npos) << csv.body;
  // Counting line ends works as a row count because no label or text in these rows holds a line
  // break.
  EXPECT_EQ(std::count(csv.body.begin(), csv.body.end(), '\n'), 3) << "a header and user 102's two rows";
  const WebClient::Reply json = sysop.get("/sysop/export.json");
  EXPECT_EQ(json.headers.find("Content-Disposition")->second, "attachment; filename=\"answers.json\"");
  EXPECT_EQ(json.headers.find("Content-Type")->second, "application/json; charset=utf-8");
  // JSON carries the text as typed, without the guard's quote.
  EXPECT_NE(json.body.find("\"@SUM(1+1)\""), std::string::npos) << json.body;
}

TEST(SysopIds, BlanksOrCommasSeparateThemAndAWordThatIsNoIdNamesNobody) {
  struct Case {
    const char* setting;
    std::set<std::uint32_t> ids;
  };
  // Empty words between separators are skipped. In the last row 5a has a trailing letter, -3 and
  // +8 carry signs, 0 is no id and the long number exceeds 32 bits, which leaves 5.
  const Case cases[] = {
      {"", {}},
      {"7, 57", {7, 57}},
      {"  12\t13,,14 ", {12, 13, 14}},
      {"x 5 5a -3 0 +8 99999999999", {5}},
  };
  for (const Case& c : cases) {
    ventarw::Settings settings;
    settings.sysops = c.setting;
    EXPECT_EQ(ventarw::sysop_ids(settings), c.ids) << c.setting;
  }
}

}  // namespace
