// The web front end over HTTP, without a browser: what a caller's answers go
// through (written once, kept as drafts, cancelled when the caller leaves),
// and what the server refuses. The module is the real brenvik.so over copies
// of the examples.
#include "emulator/core/memory_store.h"
#include "emulator/web/sign_in_limiter.h"
#include "emulator/web/web_server.h"
#include "platform/dos_path.h"
#include "tests/browser/http/web_client.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ventarw::web::ServeOptions;
using ventarw::web::WebServer;

const fs::path kExamples = BRENVIK_EXAMPLES;
// This has to be an absolute path. Tests hand it to serve() as the example, and bound() joins it
// to kExamples; std::filesystem lets an absolute right side replace the left one.
const fs::path kCodePageFixture = fs::path(BRENVIK_FIXTURES) / "code_page";
constexpr const char* kPassword = "correct horse";

std::string read_file(const fs::path& path) {
  // A file that cannot be opened reads as an empty string, so a missing answers file shows up as a
  // failed comparison with the expected text.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// One hash for every user: each costs a tenth of a second to make.
const std::string& password_hash() {
  // The static is filled on the first call and later calls share it. C++ makes that first call
  // thread-safe, which matters because the server asks for the hash through its callback.
  static const std::string hash = [] {
    // sodium_init returns 1 when the library is already set up, so just a negative result is a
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

ventarw::UserRecord user(std::uint32_t id, const char* first, const char* last) {
  ventarw::UserRecord record;
  record.ID = id;
  record.FIRST = first;
  record.LAST = last;
  // The registration adds 10 to this. A test can then read the outcome from the balance: 25 means
  // nothing was written, 35 that the answers were written once, 45 would mean twice.
  record.BALANCE = 25;
  return record;
}

// Each test gets its own folder, store and log. The usual order is to prepare files and records,
// call serve(), then caller(): bound() maps drive C: and sets port_, which a client needs to
// connect. A test that checks the log stops the server and joins the thread first.
class Served : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name is in lower case while the form posts "Ann" and "Lee", so a changed record can be
    // told from an untouched one.
    store_.save_user(user(57, "ann", "lee"));
    store_.save_user(user(102, "Bo", "Berg"));
    ventarw::Settings settings;
    settings.system_name = "Harbour Lights BBS";
    settings.time_format = "HH:mm";
    store_.save_settings(settings);
  }
  void TearDown() override {
    // Stopping makes run() return, so the join can finish; the server goes last because the thread
    // uses it until then. Some tests stop and join themselves, in which case the thread is no
    // longer joinable here, and a test that just binds has no thread at all.
    if (server_) server_->stop();
    if (runner_.joinable()) runner_.join();
    server_.reset();
  }

  // A server over a copy of the example, bound to a port but not yet serving.
  std::unique_ptr<WebServer> bound(const std::string& example, const std::string& argline, bool open = false,
                                   std::uint16_t port = 0) {
    // The example is copied when drive C:'s folder does not exist yet. A test that writes its own
    // scripts under "c" beforehand thus runs on those alone, whatever example it names, and a
    // second bound() in the same test leaves the files as they are.
    if (!fs::exists(work_.native("c"))) work_.copy_in(kExamples / example, "c");
    dos_map_drive('C', work_.native("c"));
    ServeOptions options;
    options.listen = {"127.0.0.1", port};
    options.open = open;
    options.plugin = BRENVIK_MODULE_FILE;
    options.module_dirs = {fs::path(BRENVIK_MODULE_FILE).parent_path()};
    // A fixed clock, so that what a run writes does not depend on the day it is run.
    options.now = ventarw::parse_iso_date_time("2026-12-22T14:05:00");
    options.argline = argline;
    options.log = &log_;
    // Both callers share one password, and another number has no hash at all, which is how a test
    // signs in as an unknown user.
    auto server = std::make_unique<WebServer>(options, store_, [](std::uint32_t id) -> std::optional<std::string> {
      if (id == 57 || id == 102) return password_hash();
      return std::nullopt;
    });
    // With port 0 the system picks a free port, and bind() returns the one it got. A later bound()
    // overwrites port_ when it succeeds.
    port_ = server->bind();
    return server;
  }
  void serve(const std::string& example, const std::string& argline, bool open = false) {
    // The port is bound on the test's own thread before the server thread starts. A client may
    // therefore connect as soon as serve() returns: port_ is set, and a connection made before
    // run() accepts it waits in the queue.
    server_ = bound(example, argline, open);
    runner_ = std::thread([this] { server_->run(); });
  }
  void serve_registration() { serve("registration", "C:\\REGISTER.DLG,C:\\REGISTER.RES"); }

  WebClient caller(const char* id = "57") {
    // The client keeps its cookies, so the returned object is a signed-in session that the test
    // can go on using.
    WebClient client(port_);
    EXPECT_TRUE(client.sign_in(id, kPassword));
    return client;
  }

  std::string answers() const { return read_file(work_.native("c/ANSWERS.TXT")); }
  bool answers_written() const { return fs::exists(work_.native("c/ANSWERS.TXT")); }

  // Members are destroyed in reverse order, so the server declared further down goes before the
  // log and the store it works with.
  TempFolder work_;
  std::ostringstream log_;  // read once the server has stopped
  ventarw::MemoryStore store_;
  std::unique_ptr<WebServer> server_;
  std::thread runner_;
  int port_ = 0;
};

// The value of the entry `text` in the list of control `item`.
std::string option_of(const std::string& page, int item, const std::string& text) {
  // The search is confined to the piece between the control and the end of its list, so the same
  // text in another list does not match. The text becomes part of a regular expression, so it
  // should hold no characters with a meaning there. An entry not in the list gives "", which
  // cafe_form relies on.
  const std::size_t at = page.find("data-item=\"" + std::to_string(item) + "\"");
  const std::size_t end = page.find("</select>", at);
  const std::regex option("<option value=\"(\\d+)\"[^>]*>" + text + "</option>");
  std::smatch m;
  const std::string list = page.substr(at, end - at);
  return std::regex_search(list, m, option) ? m[1].str() : "";
}

// The field and value of the entry `text` of the multiple-selection list
// `item`, whose entries are check boxes.
std::pair<std::string, std::string> entry_of(const std::string& page, int item, const std::string& text) {
  // The field name is returned along with the value because the entries are check boxes with names
  // of their own. Two empty strings mean that the entry is not in the list.
  const std::size_t at = page.find("data-item=\"" + std::to_string(item) + "\"");
  const std::size_t end = page.find("</fieldset>", at);
  const std::regex entry("<input type=\"checkbox\" name=\"([^\"]+)\" value=\"(\\d+)\"[^>]*><span>" + text + "</span>");
  std::smatch m;
  const std::string list = page.substr(at, end - at);
  return std::regex_search(list, m, entry) ? std::pair{m[1].str(), m[2].str()} : std::pair<std::string, std::string>{};
}

// The registration answers of the example's answers.json, as a browser posts them.
WebClient::Fields registration_form(const std::string& page, const char* close = "1") {
  // The token has to stay first: tests replace or erase the first field to forge or drop it. Items
  // left out, such as the check box 5, are ones a browser would not post because they are off.
  // Radio button 9 posts its own value under its group's field, and the list 11 adds a pair for
  // each chosen entry. The last field is "1" for OK or "2" for Cancel.
  return {
      {"token", WebClient::value_of(page, "token")},
      {"dialog", WebClient::value_of(page, "dialog")},
      {WebClient::field(page, 1), "Ann"},
      {WebClient::field(page, 2), "Lee"},
      {WebClient::field(page, 3), "Springfield"},
      {WebClient::field(page, 4), "I run a small board myself.\r\nChess by mail, anyone?"},
      {WebClient::field(page, 6), "1"},
      {WebClient::field(page, 9), WebClient::control(page, 9)["value"]},
      {WebClient::field(page, 10), option_of(page, 10, "Chess")},
      entry_of(page, 11, "English"),
      entry_of(page, 11, "Norsk"),
      {WebClient::field(page, 12), option_of(page, 12, "30 to 49")},
      {"close", close},
  };
}

TEST_F(Served, OkWritesTheAnswersAsTheBatchRunDoes) {
  serve_registration();
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  ASSERT_NE(page.find("New caller registration"), std::string::npos) << page;
  const WebClient::Reply done = ann.post_and_follow("/dialog", registration_form(page));
  EXPECT_NE(done.body.find("The questionnaire is over"), std::string::npos) << done.body;
  // The comparison is byte for byte with the example's expected file, so line ends and encoding
  // count too.
  EXPECT_EQ(answers(), read_file(kExamples / "registration/expected/ANSWERS.TXT"));
  const ventarw::UserRecord record = *store_.find_user(57);
  EXPECT_EQ(record.FIRST, "Ann");
  EXPECT_EQ(record.CITY, "Springfield");
  EXPECT_EQ(record.BALANCE, 35u);
}

TEST_F(Served, CancelWritesNothing) {
  serve_registration();
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  // The form is filled in just as for OK, so the close value alone makes the difference.
  ann.post_and_follow("/dialog", registration_form(page, "2"));
  EXPECT_FALSE(answers_written());
  EXPECT_EQ(store_.find_user(57)->BALANCE, 25u);
}

TEST_F(Served, AFormSentTwiceWritesOnce) {
  serve_registration();
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  const WebClient::Fields form = registration_form(page);
  // Two at once, as a double click sends them, then the same again later.
  WebClient second(port_);
  // With the same cookies the second client acts in the same session over a connection of its own,
  // as a second request from one browser would.
  second.cookies() = ann.cookies();
  // The ann client belongs to this task until first.get() returns, so meanwhile the test thread
  // posts through the other client.
  auto first = std::async(std::launch::async, [&] { return ann.post("/dialog", form); });
  const WebClient::Reply other = second.post("/dialog", form);
  EXPECT_EQ(first.get().status, 303);
  // A repeated post is redirected like the first and not reported as an error, so whichever of the
  // two is late still sends the browser on. That the answers were written once shows in the file
  // and in the balance of 35.
  EXPECT_EQ(other.status, 303);
  EXPECT_EQ(ann.post("/dialog", form).status, 303);
  EXPECT_EQ(answers(), read_file(kExamples / "registration/expected/ANSWERS.TXT"));
  EXPECT_EQ(store_.find_user(57)->BALANCE, 35u);
}

TEST_F(Served, APostWithoutTheSessionsTokenIsRefused) {
  serve_registration();
  WebClient ann = caller();
  WebClient bo = caller("102");
  const std::string page = ann.get("/dialog").body;
  WebClient::Fields form = registration_form(page);
  // The token is the first field of registration_form, so this leaves the rest of the form intact.
  form.erase(form.begin());  // no token
  EXPECT_EQ(ann.post("/dialog", form).status, 403);
  // Bo's token is a real one but belongs to another session, which shows that the token is checked
  // against the session and not just for being present.
  form.insert(form.begin(), {"token", WebClient::value_of(bo.get("/dialog").body, "token")});
  EXPECT_EQ(ann.post("/dialog", form).status, 403);
  EXPECT_FALSE(answers_written());
  EXPECT_NE(ann.get("/dialog").body.find("data-item=\"1\""), std::string::npos) << "the dialog is still open";
}

TEST_F(Served, ACallerCannotCloseAnotherCallersDialog) {
  serve_registration();
  WebClient ann = caller();
  WebClient bo = caller("102");
  const std::string ann_page = ann.get("/dialog").body;
  WebClient::Fields form = registration_form(ann_page);
  // Bo's own token gets the post past the token check, so what is refused is the dialog's id,
  // taken from Ann's page. That gives 409 where a bad token gives 403.
  form[0].second = WebClient::value_of(bo.get("/dialog").body, "token");  // Bo's own form token
  EXPECT_EQ(bo.post("/dialog", form).status, 409);
  EXPECT_FALSE(answers_written());
  // Ann's dialog was not used up by Bo's attempt: her own form is still accepted, and the file
  // names caller 57.
  EXPECT_EQ(ann.post("/dialog", registration_form(ann_page)).status, 303);
  EXPECT_NE(answers().find("Caller: 57"), std::string::npos);
}

TEST_F(Served, AReloadShowsTheDraftAsLeft) {
  serve_registration();
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  // Item 3 holds each of the characters that would break out of the value attribute if left raw.
  // Button 9 is chosen in place of the default 8, and the check box 5 is left out, so the reload
  // must show both of those off.
  const WebClient::Fields draft = {
      {"token", WebClient::value_of(page, "token")},
      {"dialog", WebClient::value_of(page, "dialog")},
      {WebClient::field(page, 3), "Half <typed> & \"left\""},
      {WebClient::field(page, 9), WebClient::control(page, 9)["value"]},
      entry_of(page, 11, "Norsk"),
  };
  // A draft is answered with 204 and no body, so a page can send it without being replaced.
  EXPECT_EQ(ann.post("/dialog/draft", draft).status, 204);
  const std::string again = ann.get("/dialog").body;
  EXPECT_NE(again.find("value=\"Half &lt;typed&gt; &amp; &quot;left&quot;\">"), std::string::npos) << again;
  EXPECT_NE(again.find("checked data-item=\"9\""), std::string::npos);
  EXPECT_EQ(WebClient::control(again, 8).count("checked"), 0u) << "the default radio button is off";
  EXPECT_EQ(WebClient::control(again, 5).count("checked"), 0u) << "an unchecked box posts nothing";
  EXPECT_NE(again.find("checked><span>Norsk</span>"), std::string::npos);
  EXPECT_FALSE(answers_written());
}

TEST_F(Served, SigningOutClosesTheDialogWithCancel) {
  serve_registration();
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  // This draft even contains the field close=1. It still does not count as pressing OK, so signing
  // out ends the dialog with Cancel and nothing is written.
  ann.post("/dialog/draft", registration_form(page));
  EXPECT_EQ(ann.post("/signout", {{"token", WebClient::value_of(page, "token")}}).status, 303);
  EXPECT_EQ(server_->session_count(), 0u);
  EXPECT_FALSE(answers_written());
  EXPECT_EQ(ann.get("/dialog").location, "/");
}

TEST_F(Served, AnIdleSessionEndsWithCancel) {
  serve_registration();
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  ann.post("/dialog/draft", registration_form(page));
  // The argument is a cutoff: sessions last seen before it are ended. An hour ago spares the
  // session and a second from now ends it, so the test needs no waiting.
  server_->end_idle_sessions(std::chrono::steady_clock::now() - std::chrono::hours(1));
  EXPECT_EQ(server_->session_count(), 1u) << "seen within the hour";
  server_->end_idle_sessions(std::chrono::steady_clock::now() + std::chrono::seconds(1));
  EXPECT_EQ(server_->session_count(), 0u);
  // The form still carries its old token, but the session it belonged to is gone, so the post is
  // refused with 403.
  EXPECT_EQ(ann.post("/dialog", registration_form(page)).status, 403);
  EXPECT_FALSE(answers_written());
}

TEST_F(Served, ADraftKeepsTheSessionFromTheIdleSweep) {
  serve_registration();
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  // The pause puts the page request clearly before the cutoff taken next. Without it the session
  // might survive on that request alone, and the test would say nothing about drafts.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto typed = std::chrono::steady_clock::now();
  EXPECT_EQ(ann.post("/dialog/draft", registration_form(page)).status, 204);
  server_->end_idle_sessions(typed);
  EXPECT_EQ(server_->session_count(), 1u) << "the draft came after the cutoff";
}

TEST_F(Served, SignInFailuresLookAlikeWhicheverHalfIsWrong) {
  serve_registration();
  // Columns: user id, password.
  const std::pair<const char*, const char*> kWrong[] = {
      {"57", "wrong"},
      {"58", kPassword},
      {"x", kPassword},
      {"", ""},
  };
  std::string first_error;
  for (const auto& [id, password] : kWrong) {
    WebClient client(port_);
    const std::string token = WebClient::value_of(client.get("/signin").body, "token");
    const WebClient::Reply reply = client.post("/signin", {{"token", token}, {"user", id}, {"password", password}});
    EXPECT_EQ(reply.status, 401) << id;
    const std::size_t at = reply.body.find("role=\"alert\">");
    ASSERT_NE(at, std::string::npos) << id;
    // The message is cut from after the alert's opening up to the next tag, since the rest of the
    // page may differ, for instance in its token.
    const std::string error = reply.body.substr(at, reply.body.find('<', at) - at);
    // The first row sets the message that the later rows are compared with.
    if (first_error.empty()) first_error = error;
    EXPECT_EQ(error, first_error) << id;
  }
}

TEST_F(Served, RepeatedFailuresLockTheUserIdForAWhile) {
  serve_registration();
  WebClient client(port_);
  // The loop runs one time more than the free failures, so its last attempt is the one that brings
  // the lock on.
  for (unsigned i = 0; i <= ventarw::web::SignInLimiter::kFreeFailures; ++i) {
    const std::string token = WebClient::value_of(client.get("/signin").body, "token");
    client.post("/signin", {{"token", token}, {"user", "57"}, {"password", "guess"}});
  }
  const std::string token = WebClient::value_of(client.get("/signin").body, "token");
  // The password is right this time. The answer is 429 all the same, so a locked id learns nothing
  // about whether the password was correct.
  EXPECT_EQ(client.post("/signin", {{"token", token}, {"user", "57"}, {"password", kPassword}}).status, 429);
}

TEST_F(Served, ASignInWithoutTheFormsTokenIsRefused) {
  serve_registration();
  WebClient client(port_);
  // The form is fetched first, so the token field is the one thing missing from the post that
  // follows.
  client.get("/signin");
  EXPECT_EQ(client.post("/signin", {{"user", "57"}, {"password", kPassword}}).status, 403);
  EXPECT_EQ(client.cookies().count("ventarw_session"), 0u);
}

TEST_F(Served, RecordTextsAreEscaped) {
  // This replaces user 57 before the server starts. The last name is itself an escape sequence: it
  // has to appear as &amp;amp; in the page, since leaving it alone would show the caller a plain
  // ampersand.
  store_.save_user(user(57, "<b>\"Ann\"", "&amp;"));
  serve_registration();
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(page.find("value=\"&lt;b&gt;&quot;Ann&quot;\">"), std::string::npos) << page;
  EXPECT_NE(page.find("&amp;amp;\">"), std::string::npos);
}

TEST_F(Served, AChainedModuleShowsItsOwnDialogAndCallersGetTheirOwnFiles) {
  // Closing the first page with OK chains to another module run, so each caller's redirect leads
  // to page 2 of their own.
  serve("survey", "C:\\PAGE1.DLG,C:\\PAGE1.RES");
  WebClient ann = caller();
  WebClient bo = caller("102");
  const std::string ann_page = ann.get("/dialog").body;
  const std::string bo_page = bo.get("/dialog").body;
  const auto page1 = [](const std::string& page) {
    return WebClient::Fields{{"token", WebClient::value_of(page, "token")},
                             {"dialog", WebClient::value_of(page, "dialog")},
                             {WebClient::field(page, 4), "hello"},
                             {"close", "1"}};
  };
  // Both forms are sent at the same time, so the module has to hand out file numbers to two
  // sessions at once.
  auto ann_done = std::async(std::launch::async, [&] { return ann.post_and_follow("/dialog", page1(ann_page)); });
  const WebClient::Reply bo_next = bo.post_and_follow("/dialog", page1(bo_page));
  const WebClient::Reply ann_next = ann_done.get();
  EXPECT_NE(ann_next.body.find("page 2 of 2"), std::string::npos) << ann_next.body;
  EXPECT_NE(bo_next.body.find("page 2 of 2"), std::string::npos) << bo_next.body;
  const fs::path results = work_.native("c/RESULTS");
  // Either caller may be first, so the test looks which number Ann got and expects Bo to have the
  // other: 57.1 with 102.2, or 102.1 with 57.2. The two must not share a number.
  const bool ann_first = fs::exists(results / "57.1");
  EXPECT_TRUE(fs::exists(results / (ann_first ? "102.2" : "102.1")));
  EXPECT_TRUE(fs::exists(results / (ann_first ? "57.1" : "57.2")));
  // The counter file holds the next number to give out, which is 3 after two callers.
  EXPECT_EQ(read_file(results / "recnum.dat"), "3");
}

TEST_F(Served, AMessageBoxIsShownToTheCaller) {
  serve("survey", "C:\\PAGE1.DLG,C:\\PAGE1.RES");
  // Without this folder the module cannot open its numbered file, and it reports that in a message
  // box.
  fs::remove_all(work_.native("c/RESULTS"));
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  const WebClient::Reply shown = ann.post_and_follow(
      "/dialog",
      {{"token", WebClient::value_of(page, "token")}, {"dialog", WebClient::value_of(page, "dialog")}, {"close", "1"}});
  EXPECT_NE(shown.body.find("Can&#39;t Open File"), std::string::npos) << shown.body;
  EXPECT_NE(shown.body.find("RESULTS\\57.1"), std::string::npos) << shown.body;
  // The message box is closed by a post that carries just the token; the module then runs on, and
  // the page that follows tells how it ended.
  const WebClient::Reply after = ann.post_and_follow("/message", {{"token", WebClient::value_of(page, "token")}});
  // The numbered file did not open, so nothing of the answers was kept.
  EXPECT_NE(after.body.find("could not be completed"), std::string::npos) << after.body;
}

// The 1252 questionnaire of tests/fixtures/code_page: box 1, box 3 (six
// characters) and list 2, filled as its answers.json fills them.
WebClient::Fields cafe_form(const std::string& page, const std::string& typed, const char* close = "1") {
  // The same text goes into both boxes, so one post shows box 1 taking it whole and box 3 cutting
  // it at its limit.
  WebClient::Fields form = {
      {"token", WebClient::value_of(page, "token")},
      {"dialog", WebClient::value_of(page, "dialog")},
      {WebClient::field(page, 1), typed},
      {WebClient::field(page, 3), typed},
      {"close", close},
  };
  // The list entry is posted when the page shows it. Under UTF-8 its 1252 bytes do not decode to
  // this text, so option_of gives "" and the form goes out without a choice.
  const std::string entry = option_of(page, 2, "Troms\xC3\xB8 caf\xC3\xA9");
  if (!entry.empty()) form.push_back({WebClient::field(page, 2), entry});
  return form;
}

TEST_F(Served, ALatin1QuestionnaireIsShownDecodedAndWritesTheBytesRunWrites) {
  serve(kCodePageFixture.string(), "C:\\CAFE.DLG,C:\\CAFE.RES");
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  EXPECT_NE(page.find("<h1 class=\"caption\" id=\"caption\">Kaf\xC3\xA9 i Troms\xC3\xB8</h1>"), std::string::npos)
      << page;
  EXPECT_NE(page.find(">Caf\xC3\xA9:</label>"), std::string::npos);
  EXPECT_NE(page.find("data-code-page=\"code page 1252\""), std::string::npos);
  ASSERT_NE(option_of(page, 2, "Troms\xC3\xB8 caf\xC3\xA9"), "") << page;
  const WebClient::Reply done = ann.post_and_follow("/dialog", cafe_form(page, "Troms\xC3\xB8 caf\xC3\xA9"));
  EXPECT_NE(done.body.find("The questionnaire is over"), std::string::npos) << done.body;
  // The bytes tests/integration's run writes for the same answers.
  EXPECT_EQ(answers(), "Where: Troms\xF8 caf\xE9\r\nShort: Troms\xF8\r\nCaf\xE9: Troms\xF8 caf\xE9\r\n");
}

TEST_F(Served, ATextTheCodePageCannotHoldComesBackAtItsBoxAndNothingIsSent) {
  serve(kCodePageFixture.string(), "C:\\CAFE.DLG,C:\\CAFE.RES");
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  // "Ω" (U+03A9) is not in 1252.
  const WebClient::Reply again = ann.post_and_follow("/dialog", cafe_form(page, "Troms\xC3\xB8 \xCE\xA9"));
  EXPECT_FALSE(answers_written());
  EXPECT_NE(again.body.find("&quot;\xCE\xA9&quot; (U+03A9) is not in code page 1252</p>"), std::string::npos)
      << again.body;
  EXPECT_EQ(WebClient::control(again.body, 1)["aria-invalid"], "true");
  EXPECT_NE(again.body.find("value=\"Troms\xC3\xB8 \xCE\xA9\">"), std::string::npos) << "the box shows what was typed";
  // The same dialog id means that this is the dialog from before and not a new one, so the
  // corrected form below can still close it.
  EXPECT_EQ(WebClient::value_of(again.body, "dialog"), WebClient::value_of(page, "dialog"))
      << "the dialog is still open";

  const WebClient::Reply done = ann.post_and_follow("/dialog", cafe_form(again.body, "Troms\xC3\xB8 caf\xC3\xA9"));
  EXPECT_NE(done.body.find("The questionnaire is over"), std::string::npos) << done.body;
  EXPECT_EQ(answers(), "Where: Troms\xF8 caf\xE9\r\nShort: Troms\xF8\r\nCaf\xE9: Troms\xF8 caf\xE9\r\n");
}

// What a box holds is one rule for every front end: a line break only in a
// box of several lines (registration's 1 to 3 are one line, 4 three), no
// control character in any. A post with one is refused with 400, the page
// shows the message at that box and keeps the caller's other answers, and
// nothing reaches the answers file or the record.
TEST_F(Served, ATextNoBoxHoldsIsRefusedAtItsBoxAndNothingIsWritten) {
  serve_registration();
  WebClient ann = caller();
  std::string page = ann.get("/dialog").body;
  // Columns: id, item, text posted, the message at its box.
  struct Case {
    const char* id;
    int item;
    std::string posted;
    const char* message;
  };
  // The message names the first character that cannot go in: ESC in the row that also holds a
  // bell. Item 4 takes line breaks, so there the complaint is about the control character after
  // them. C2 9B is U+009B in UTF-8, a control character above ASCII, and its literal is split
  // because the "2" would be read as part of the hex escape.
  const Case kCases[] = {
      // clang-format off
      {"forged line",         1, "A\r\nCaller: 102",        "A box of one line takes no line break"},
      {"one-line CR",         2, "A\rB",                    "A box of one line takes no line break"},
      {"one-line LF",         3, "A\nB",                    "A box of one line takes no line break"},
      {"escape and bell",     1, "\x1b[2J\x07",             "The control character U+001B cannot go in a box"},
      {"bell",                2, "Lee\x07",                 "The control character U+0007 cannot go in a box"},
      {"NUL, not dropped",    1, std::string("A\0B", 3),    "The control character U+0000 cannot go in a box"},
      {"DEL",                 3, "Oslo\x7f",                "The control character U+007F cannot go in a box"},
      {"tab",                 1, "A\tB",                    "The control character U+0009 cannot go in a box"},
      {"several lines, ESC",  4, "one\r\n\x1b[2Jtwo",       "The control character U+001B cannot go in a box"},
      {"several lines, C1",   4, "one\xC2\x9B" "2J",        "The control character U+009B cannot go in a box"},
      // clang-format on
  };
  for (const Case& c : kCases) {
    WebClient::Fields form = registration_form(page);
    // The field is found by its name on the page, so the other answers are posted as
    // registration_form fills them.
    for (auto& [name, value] : form)
      if (name == WebClient::field(page, c.item)) value = c.posted;
    // A plain post is enough here: the 400 answer itself carries the dialog again, with no
    // redirect to follow.
    const WebClient::Reply refused = ann.post("/dialog", form);
    EXPECT_EQ(refused.status, 400) << c.id;
    EXPECT_NE(refused.body.find(std::string(c.message) + "</p>"), std::string::npos) << c.id << "\n" << refused.body;
    EXPECT_EQ(WebClient::control(refused.body, c.item)["aria-invalid"], "true") << c.id;
    // A box that this row left alone is needed for the check: item 2 in general, item 1 when the
    // row spoils item 2.
    const int other = c.item == 2 ? 1 : 2;
    EXPECT_EQ(WebClient::control(refused.body, other)["value"], other == 1 ? "Ann" : "Lee")
        << c.id << ": the other answers are kept";
    EXPECT_EQ(refused.body.find('\x1b'), std::string::npos) << c.id;
    EXPECT_FALSE(answers_written()) << c.id;
    EXPECT_EQ(store_.find_user(57)->BALANCE, 25u) << c.id;
    EXPECT_EQ(store_.find_user(57)->FIRST, "ann") << c.id << ": the record as it was imported";
    // The next row fills in the page just returned, so the ten refusals run in one dialog, which
    // has to stay open throughout.
    page = refused.body;
  }
  // The same dialog, still open, takes line breaks in its box of several
  // lines and the code page's letters anywhere.
  WebClient::Fields form = registration_form(page);
  // A lone line feed and a lone carriage return are both accepted in box 4, and each is written as
  // CR LF.
  for (auto& [name, value] : form) {
    if (name == WebClient::field(page, 3)) value = "Troms\xC3\xB8";
    if (name == WebClient::field(page, 4)) value = "one\ntwo\rthree";
  }
  const WebClient::Reply done = ann.post_and_follow("/dialog", form);
  EXPECT_NE(done.body.find("The questionnaire is over"), std::string::npos) << done.body;
  EXPECT_NE(answers().find("City: Troms\xF8\r\nAbout: one\r\ntwo\r\nthree\r\n"), std::string::npos) << answers();
}

TEST_F(Served, CancelClosesADialogHoldingARefusedTextWithoutIt) {
  serve(kCodePageFixture.string(), "C:\\CAFE.DLG,C:\\CAFE.RES");
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  // Ω is not in 1252, so OK would bring the dialog back with a message at the box. Cancel throws
  // the answers away, so the text is no reason to keep the dialog open.
  const WebClient::Reply done = ann.post_and_follow("/dialog", cafe_form(page, "\xCE\xA9", "2"));
  EXPECT_NE(done.body.find("nothing of your answers was kept"), std::string::npos) << done.body;
  EXPECT_FALSE(answers_written());
}

TEST_F(Served, UnderUtf8ABoxCountsBytesAndCutsNoCharacterInTwo) {
  // The code page is set in the store before the server starts; the fixture's script stays in 1252
  // bytes.
  ventarw::Settings settings = store_.load_settings();
  settings.code_page = "UTF-8";
  store_.save_settings(settings);
  serve(kCodePageFixture.string(), "C:\\CAFE.DLG,C:\\CAFE.RES");
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  EXPECT_NE(page.find("data-counts=\"utf-8\""), std::string::npos);
  EXPECT_NE(page.find("Kaf\xEF\xBF\xBD i Troms\xEF\xBF\xBD"), std::string::npos) << "1252 bytes are no UTF-8";
  ann.post_and_follow("/dialog", cafe_form(page, "Troms\xC3\xB8 caf\xC3\xA9"));
  // Box 3 now counts six bytes. "Troms" takes five and ø needs two, so the ø is left out whole
  // instead of being split. The label's byte E9 comes from the script and is written unchanged,
  // and the last answer is empty because the list entry was not posted.
  EXPECT_EQ(answers(), "Where: Troms\xC3\xB8 caf\xC3\xA9\r\nShort: Troms\r\nCaf\xE9: \r\n");
}

// A questionnaire that did nothing it was asked to: the caller learns that it
// could not be completed and that the sysop knows; the server log names the
// DOS name and the host path, which the caller's page does not.
struct IncompleteCase {
  // This becomes part of the test's name through the generator below, and googletest takes just
  // ASCII letters, digits and underscores there.
  const char* id;
  const char* argline;
  bool answers;  // the caller closes a dialog with OK first
  const char* dos_name;
  const char* log;  // after "ventarw: caller 57: "; {c} stands for drive C:'s folder
};
// The first case fails before there is a dialog, because its script does not exist. In the second
// the dialog works and OK is pressed, but the answers file lies in a folder that does not exist.
const IncompleteCase kIncomplete[] = {
    {"dialog_script_missing", "C:\\MISSING.DLG,C:\\M.RES", false, "C:\\MISSING.DLG",
     "the dialog script C:\\MISSING.DLG cannot be opened: {c}/MISSING.DLG: no such file or directory\n"
     "ventarw: caller 57: no dialog was built for the argument line \"C:\\MISSING.DLG,C:\\M.RES\" (PLUGPROCESS "
     "returned 2)\n"},
    {"answers_folder_missing", "C:\\M.DLG,C:\\M.RES", true, "C:\\NO\\ANSWERS.TXT",
     "the answers file C:\\NO\\ANSWERS.TXT cannot be opened for writing: {c}/NO/ANSWERS.TXT: no such file or "
     "directory\n"
     "ventarw: caller 57: the dialog for the argument line \"C:\\M.DLG,C:\\M.RES\" was closed with OK, and nothing was "
     "written: no text reached an answers file and no user record changed\n"},
};

// WithParamInterface adds the case table to the existing fixture, so these tests keep the same
// server, folder and store helpers.
class ServedIncomplete : public Served, public ::testing::WithParamInterface<IncompleteCase> {};

TEST_P(ServedIncomplete, TellsTheCallerItCouldNotBeCompletedAndTheSysopWhy) {
  const IncompleteCase& c = GetParam();
  // Writing these files creates the folder "c" before serve() is called, so the registration
  // example is not copied and C:\NO stays missing.
  work_.write("c/M.DLG", "DS,1,10,10,200,100,T\r\nBS,10,80,OK,OK\r\n");
  work_.write("c/M.RES", "R,T,C:\\NO\\ANSWERS.TXT\r\nLT,answer\r\n");
  serve("registration", c.argline);
  WebClient ann = caller();
  // With no dialog to show, this first request already gives the closing page. In the other case
  // it gives the dialog, and done is replaced after the post.
  WebClient::Reply done = ann.get("/dialog");
  if (c.answers)
    done = ann.post_and_follow("/dialog", {{"token", WebClient::value_of(done.body, "token")},
                                           {"dialog", WebClient::value_of(done.body, "dialog")},
                                           {"close", "1"}});
  EXPECT_EQ(done.status, 200);
  EXPECT_NE(done.body.find("This questionnaire could not be completed. The sysop has been told."), std::string::npos)
      << done.body;
  EXPECT_EQ(done.body.find("Thank you"), std::string::npos) << done.body;
  EXPECT_EQ(done.body.find(c.dos_name), std::string::npos) << "the board's file names stay in the log";
  EXPECT_EQ(done.body.find(work_.path().string()), std::string::npos) << "the host's folders stay in the log";
  for (const char* header :
       {"Content-Security-Policy", "X-Content-Type-Options", "X-Frame-Options", "Referrer-Policy", "Cache-Control"})
    EXPECT_EQ(done.headers.count(header), 1u) << header;
  // The log is a plain string stream that the server thread writes to, so the thread has to be
  // finished before it is read. TearDown then finds nothing left to join.
  server_->stop();
  runner_.join();
  std::string log = "ventarw: caller 57: " + std::string(c.log);
  // The real folder is put in for each {c}, since the temporary folder differs from run to run.
  // The loop ends when no placeholder is left.
  for (std::size_t at; (at = log.find("{c}")) != std::string::npos;) log.replace(at, 3, work_.native("c"));
  EXPECT_NE(log_.str().find(log), std::string::npos) << "wanted:\n" << log << "in:\n" << log_.str();
}

INSTANTIATE_TEST_SUITE_P(Cases, ServedIncomplete, ::testing::ValuesIn(kIncomplete),
                         [](const ::testing::TestParamInfo<IncompleteCase>& row) { return std::string(row.param.id); });

TEST_F(Served, ScriptTextInTheLogShowsItsControlCharactersEscaped) {
  work_.write("c/M.DLG", "DS,1,10,10,200,100,T\r\nBS,10,80,OK,OK\r\n");
  // The file name holds an escape sequence and the 1252 byte E9, so the message box text brings
  // both into the log.
  work_.write("c/M.RES", "R,TU,C:\\NO\x1b[2J\xe9\r\n");  // TU into a missing folder: a message box
  serve("registration", "C:\\M.DLG,C:\\M.RES");
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  ann.post_and_follow(
      "/dialog",
      {{"token", WebClient::value_of(page, "token")}, {"dialog", WebClient::value_of(page, "dialog")}, {"close", "1"}});
  server_->stop();
  runner_.join();
  // ESC is written as the four characters \033, so a terminal showing the log does not act on it,
  // while the é is a letter and comes out as UTF-8.
  EXPECT_NE(log_.str().find("ventarw: message box \"Can't Open File\" for caller 57: C:\\NO\\033[2J\xc3\xa9\\57.1\n"),
            std::string::npos)
      << log_.str();
}

TEST_F(Served, APageAfterAFailedChainNamesNoPathOfTheHost) {
  work_.write("c/M.DLG", "DS,1,10,10,200,100,T\r\nBS,10,80,OK,OK\r\n");
  // After writing its text the script chains to a module that is in none of the module folders, so
  // the run fails after OK was pressed.
  work_.write("c/M.RES", "M,T,C:\\M.TXT\r\nCN,NOSUCH.DLL,\"C:\\M.DLG,C:\\M.RES\"\r\n");
  serve("registration", "C:\\M.DLG,C:\\M.RES");
  WebClient ann = caller();
  const std::string page = ann.get("/dialog").body;
  const WebClient::Reply done = ann.post_and_follow(
      "/dialog",
      {{"token", WebClient::value_of(page, "token")}, {"dialog", WebClient::value_of(page, "dialog")}, {"close", "1"}});
  EXPECT_NE(done.body.find("This questionnaire could not be completed. The sysop has been told."), std::string::npos)
      << done.body;
  const fs::path module_folder = fs::path(BRENVIK_MODULE_FILE).parent_path();
  // The module's folder, the folder above it and the test's own folder are each looked for, since
  // a loader's error text could contain them.
  for (const fs::path& path : {module_folder, module_folder.parent_path(), work_.path()})
    EXPECT_EQ(done.body.find(path.string()), std::string::npos) << path << " shown in\n" << done.body;
  server_->stop();
  runner_.join();
  EXPECT_NE(log_.str().find("NOSUCH.DLL not found"), std::string::npos) << "the reason is in the log\n" << log_.str();
}

TEST_F(Served, OpenServesTheLowestUserWithoutSignIn) {
  serve("registration", "C:\\REGISTER.DLG,C:\\REGISTER.RES", true);
  WebClient anyone(port_);
  const WebClient::Reply first = anyone.get("/");
  // The start page leads straight to the dialog. The value "ann" shows that it belongs to user 57,
  // the lower of the two numbers in the store.
  EXPECT_EQ(first.location, "/dialog");
  EXPECT_NE(anyone.get("/dialog").body.find("value=\"ann\">"), std::string::npos);
}

TEST_F(Served, ASecondServerCannotTakeTheSamePort) {
  serve_registration();
  // The port is kept aside because port_ is bound()'s to change, and the first server has to be
  // reached again afterwards.
  const int taken = port_;
  // Two hosts on one port would split the callers, and the numbered answers
  // files' counter, between two host threads.
  EXPECT_THROW(bound("registration", "C:\\REGISTER.DLG,C:\\REGISTER.RES", false, static_cast<std::uint16_t>(taken)),
               ventarw::web::ServeError);
  port_ = taken;
  // The first server still answers, so the failed attempt did not disturb it.
  EXPECT_EQ(caller().get("/dialog").status, 200);
}

TEST_F(Served, CallersArrivingTogetherAllGetThroughTheListenQueue) {
  // Bound, not serving: nothing is accepted, so every connection waits in the
  // system's queue for the server. On loopback a handshake the queue has room
  // for completes at once; one it has no room for is dropped and its SYN sent
  // again a second later.
  server_ = bound("registration", "C:\\REGISTER.DLG,C:\\REGISTER.RES");
  constexpr int kCallers = 64;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port_));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<pollfd> waiting;
  for (int i = 0; i < kCallers; ++i) {
    // The sockets do not block, so connect returns at once and the 64 attempts are under way
    // together instead of one after another.
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(sock, 0);
    connect(sock, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    waiting.push_back({sock, POLLOUT, 0});
  }
  int connected = 0;
  // 700 milliseconds is less than the second before a dropped SYN is sent again, so a connection
  // that found no room cannot still be counted through its second try.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
  while (connected < kCallers && std::chrono::steady_clock::now() < until) {
    poll(waiting.data(), waiting.size(), 50);
    // The count starts afresh on each pass, because poll reports the sockets connected earlier as
    // writable again.
    connected = 0;
    for (const pollfd& p : waiting) {
      int error = 0;
      socklen_t size = sizeof error;
      getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size);
      // A socket also turns writable when its connection fails, so POLLOUT alone proves nothing;
      // the pending error has to be 0 as well.
      if ((p.revents & POLLOUT) != 0 && error == 0) ++connected;
    }
  }
  for (const pollfd& p : waiting) close(p.fd);
  EXPECT_EQ(connected, kCallers);
}

TEST(Serve, OpenRefusesAnAddressBeyondLoopback) {
  ventarw::MemoryStore store;
  ServeOptions options;
  options.open = true;
  options.listen = {"0.0.0.0", 0};
  options.plugin = BRENVIK_MODULE_FILE;
  // The constructor itself throws, before anything is bound. No password callback is given, since
  // an open server signs no one in.
  EXPECT_THROW(WebServer(options, store, {}), ventarw::web::ServeError);
}

}  // namespace
