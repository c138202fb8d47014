// A served slot's requests on the host thread, without HTTP: each request's
// entry points run in one change of the store (and so one take of the host
// lock), and a change that cannot be kept ends the slot with its error. The
// module is the real brenvik.so over a copy of the registration example.
#include "emulator/web/caller_flow.h"
#include "emulator/core/memory_store.h"
#include "emulator/store/sqlite_store.h"
#include "platform/dos_path.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Counts the changes that commit or roll back (the outermost ones), and
// fails the next such commit when told to, as a database removed or a disk
// failing under the host would.
class CountingStore : public ventarw::MemoryStore {
 public:
  void begin_change() override {
    if (depth_++ == 0) ++changes;
  }
  void commit_change() override {
    if (--depth_ > 0 || !fail_commit) return;
    fail_commit = false;
    throw ventarw::StoreError("database test.db: cannot commit: disk I/O error");
  }
  void abandon_change() noexcept override { --depth_; }

  int changes = 0;
  bool fail_commit = false;

 private:
  int depth_ = 0;
};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class Flow : public ::testing::Test {
 protected:
  Flow() {
    work.copy_in(fs::path(BRENVIK_EXAMPLES) / "registration", "c");
    dos_map_drive('C', work.native("c"));
    ventarw::UserRecord ann;
    ann.ID = 57;
    ann.FIRST = "Ann";
    store.save_user(ann);
    clock.fix(ventarw::DateTime{2026, 12, 22, 14, 5, 0});
  }

  std::string answers() const { return read_bytes(work.native("c/ANSWERS.TXT")); }

  TempFolder work;
  CountingStore store;
  ventarw::Clock clock;
  ventarw::Host host{store, clock};
  ventarw::ModuleSet modules{{fs::path(BRENVIK_MODULE_FILE).parent_path()}};
  ventarw::web::CallerFlow flow{host, modules, modules.load(BRENVIK_MODULE_FILE), "C:\\REGISTER.DLG,C:\\REGISTER.RES",
                                ventarw::CodePage::fallback()};
  ventarw::web::Line line;
};

// Closing the dialog runs PLUGDIALOG, PLUGDESTROY and the slot's close: three
// changes of their own before, one now; arriving and leaving one each.
TEST_F(Flow, EachRequestIsOneChange) {
  const struct {
    const char* id;
    std::uint16_t end_code;  // 0: the caller leaves instead
    std::size_t answer_sets;
  } kCases[] = {
      {"ok", ventarw::kEndOk, 1},
      {"cancel", ventarw::kEndCancel, 0},
      {"leave", 0, 0},
  };
  std::size_t written = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    store.changes = 0;
    const ventarw::web::Outcome shown = flow.arrive(line, 57);
    ASSERT_TRUE(shown.dialog.has_value()) << shown.error;
    EXPECT_EQ(store.changes, 1);
    if (c.end_code != 0) {
      const ventarw::web::Outcome closed = flow.close_dialog(line, {}, c.end_code);
      EXPECT_TRUE(closed.finished);
      EXPECT_EQ(closed.error, "");
    } else {
      flow.leave(line);
    }
    EXPECT_EQ(store.changes, 2);
    EXPECT_TRUE(host.slots().empty());
    written += c.answer_sets;
    EXPECT_EQ(count_of(answers(), "end of record"), written);
  }
}

// The answers are in the file, but the record changes made with them are
// not kept: the caller is told the slot failed, and the slot is closed.
TEST_F(Flow, AChangeThatCannotBeKeptEndsTheSlotWithItsError) {
  ASSERT_TRUE(flow.arrive(line, 57).dialog.has_value());
  store.fail_commit = true;
  const ventarw::web::Outcome closed = flow.close_dialog(line, {}, ventarw::kEndOk);
  EXPECT_TRUE(closed.finished);
  EXPECT_NE(closed.error.find("cannot commit"), std::string::npos) << closed.error;
  EXPECT_TRUE(host.slots().empty());
  EXPECT_EQ(line.slot, nullptr);
  // The next caller is served as ever.
  ASSERT_TRUE(flow.arrive(line, 57).dialog.has_value());
  EXPECT_EQ(flow.close_dialog(line, {}, ventarw::kEndOk).error, "");
  EXPECT_EQ(count_of(answers(), "end of record"), 2u);
}

// A served slot's answer set names the web as its line; with the
// questionnaire once per caller, the caller's next arrival is refused
// before the module runs, and the outcome says so.
TEST_F(Flow, AQuestionnaireOncePerCallerIsRefusedTheSecondTime) {
  ventarw::Settings settings = store.load_settings();
  settings.once_per_caller = "c:\\register.dlg";
  store.save_settings(settings);
  ASSERT_TRUE(flow.arrive(line, 57).dialog.has_value());
  ASSERT_EQ(flow.close_dialog(line, {}, ventarw::kEndOk).error, "");
  ASSERT_EQ(store.answer_sets(57).size(), 1u);
  EXPECT_EQ(store.answer_sets(57).front().line, "web");

  const ventarw::web::Outcome again = flow.arrive(line, 57);
  EXPECT_TRUE(again.answered_before);
  EXPECT_TRUE(again.finished);
  EXPECT_FALSE(again.dialog.has_value());
  EXPECT_EQ(again.error, "");
  EXPECT_TRUE(host.slots().empty());
  EXPECT_EQ(count_of(answers(), "end of record"), 1u);
  EXPECT_EQ(store.answer_sets(57).size(), 1u);
}

// Two slots of one caller started before either was kept: the second OK is
// looked at again and closes as Cancel, so the questionnaire is answered once.
TEST_F(Flow, AnOkAfterAnotherSlotOfTheCallerWasKeptIsRefused) {
  ventarw::Settings settings = store.load_settings();
  settings.once_per_caller = "C:\\REGISTER.DLG";
  store.save_settings(settings);
  ventarw::web::Line other;
  ASSERT_TRUE(flow.arrive(line, 57).dialog.has_value());
  ASSERT_TRUE(flow.arrive(other, 57).dialog.has_value());
  const ventarw::web::Outcome first = flow.close_dialog(line, {}, ventarw::kEndOk);
  EXPECT_FALSE(first.answered_before);
  const ventarw::web::Outcome second = flow.close_dialog(other, {}, ventarw::kEndOk);
  EXPECT_TRUE(second.answered_before);
  EXPECT_TRUE(second.finished);
  EXPECT_EQ(count_of(answers(), "end of record"), 1u);
  EXPECT_EQ(store.answer_sets(57).size(), 1u);
}

// An OK whose answers could not be written whole is undone: the caller gets
// the dialog back with what they typed and a box that says nothing was
// written, never the thanks; pressing OK again once the file can be written
// writes one whole set.
TEST_F(Flow, AnOkThatIsUndoneGivesTheDialogBackWithTheCallersAnswers) {
  ventarw::ChangeJournal journal({work.native("c")});
  host.set_journal(&journal);
  ASSERT_TRUE(flow.arrive(line, 57).dialog.has_value());
  const ventarw::Answers typed = {{1, std::string("Ann")}, {3, std::string("Springfield")}};
  ventarw::web::Outcome again;
  {
    FileSizeLimit limit(100);
    again = flow.close_dialog(line, typed, ventarw::kEndOk);
  }
  EXPECT_FALSE(again.finished);
  EXPECT_EQ(again.error, "");
  ASSERT_TRUE(again.dialog.has_value());
  const ventarw::DialogItem* city = again.dialog->find(ventarw::control_id(3));
  ASSERT_NE(city, nullptr);
  EXPECT_EQ(city->text, "Springfield");
  ASSERT_FALSE(again.messages.empty());
  EXPECT_EQ(again.messages.front().caption, ventarw::web::kNothingWrittenCaption);
  EXPECT_EQ(again.messages.front().text.find("ANSWERS.TXT"), std::string::npos) << "no file of the board";
  ASSERT_FALSE(again.reports.empty());
  EXPECT_EQ(again.reports.back().kind, ventarw::ReportKind::OkUndone);
  EXPECT_EQ(again.reports.back().detail, "the answers file C:\\ANSWERS.TXT was not written whole");
  EXPECT_FALSE(fs::exists(work.native("c/ANSWERS.TXT"))) << "the torn answers are gone";

  const ventarw::web::Outcome closed = flow.close_dialog(line, typed, ventarw::kEndOk);
  EXPECT_TRUE(closed.finished);
  EXPECT_EQ(closed.error, "");
  EXPECT_EQ(count_of(answers(), "end of record"), 1u);
  host.set_journal(nullptr);
}

}  // namespace

// Requests that wait together on the host thread run as one batch: one change
// of the store around them, each request's own change a savepoint within it.
// Here over the database store, as `serve` runs.
namespace batches {

using ventarw::web::HostThread;
using ventarw::web::Line;
using ventarw::web::Outcome;

// A board whose record saves fail for one caller once the city is set (the
// third SV of the result script), after the first two were made; and whose
// next outermost commit fails when told to, rolling everything back.
class FailingStore : public ventarw::SqliteStore {
 public:
  using SqliteStore::SqliteStore;
  void save_user(const ventarw::UserRecord& record) override {
    if (record.ID == failing_user && !record.CITY.empty())
      throw ventarw::StoreError("database board.db: cannot write: disk I/O error");
    SqliteStore::save_user(record);
  }
  void begin_change() override {
    if (depth_++ == 0) ++changes;
    SqliteStore::begin_change();
  }
  void commit_change() override {
    if (--depth_ == 0 && fail_commit) {
      fail_commit = false;
      SqliteStore::abandon_change();
      throw ventarw::StoreError("database board.db: cannot commit: disk I/O error");
    }
    SqliteStore::commit_change();
  }
  void abandon_change() noexcept override {
    --depth_;
    SqliteStore::abandon_change();
  }

  std::uint32_t failing_user = 0;
  bool fail_commit = false;
  int changes = 0;  // outermost ones

 private:
  int depth_ = 0;
};

constexpr std::uint32_t kCallers[] = {57, 58, 59};

// The host and the flow live on the host thread, as in `serve`.
struct HostParts {
  HostParts(ventarw::Store& store, ventarw::Clock& clock)
      : host(store, clock),
        flow(host, modules, modules.load(BRENVIK_MODULE_FILE), "C:\\REGISTER.DLG,C:\\REGISTER.RES",
             ventarw::CodePage::fallback()) {}
  ventarw::Host host;
  ventarw::ModuleSet modules{{fs::path(BRENVIK_MODULE_FILE).parent_path()}};
  ventarw::web::CallerFlow flow;
};

class Batches : public ::testing::Test {
 protected:
  Batches() {
    work.copy_in(fs::path(BRENVIK_EXAMPLES) / "registration", "c");
    dos_map_drive('C', work.native("c"));
    for (const std::uint32_t id : kCallers) {
      ventarw::UserRecord user;
      user.ID = id;
      user.FIRST = "Caller";
      store.save_user(user);
    }
    clock.fix(ventarw::DateTime{2026, 12, 22, 14, 5, 0});
    parts = thread.call([&] { return std::make_unique<HostParts>(store, clock); });
  }
  void SetUp() override {
    for (std::size_t i = 0; i < std::size(kCallers); ++i)
      ASSERT_TRUE(thread.call([&] { return parts->flow.arrive(lines[i], kCallers[i]); }).dialog.has_value());
  }
  ~Batches() override {
    thread.call([&] {
      for (Line& line : lines) parts->flow.leave(line);
      parts.reset();
    });
  }

  // Every caller's OK, queued behind a held host thread so that they run as
  // one batch, in the callers' order; the outcomes as each caller was told.
  std::vector<Outcome> close_all_at_once() {
    std::promise<void> go, held;
    std::thread holder([&] {
      thread.call([&] {
        held.set_value();
        go.get_future().wait();
      });
    });
    held.get_future().wait();
    std::vector<Outcome> told(std::size(kCallers));
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < std::size(kCallers); ++i) {
      callers.emplace_back([&, i] {
        const ventarw::Answers answers = {
            {1, std::string("First")}, {2, std::string("Last")}, {3, "City " + std::to_string(kCallers[i])}};
        told[i] = thread.request(
            parts->flow, [&] { return parts->flow.close_dialog(lines[i], answers, ventarw::kEndOk); },
            [&](Outcome& o, const std::string& why) { o = parts->flow.lost(lines[i], std::move(o), why); });
      });
      while (thread.waiting() < i + 1) std::this_thread::yield();
    }
    store.changes = 0;
    go.set_value();
    holder.join();
    for (std::thread& caller : callers) caller.join();
    return told;
  }

  ventarw::UserRecord record(std::uint32_t id) {
    return thread.call([&] { return store.find_user(id); }).value();
  }

  TempFolder work;
  FailingStore store{work.native("board.db")};
  ventarw::Clock clock;
  // No time bound: on a slow machine the three requests could otherwise
  // split into two batches (the bound has a test of its own).
  HostThread thread{HostThread::Bounds{32, std::chrono::hours(1)}};
  std::unique_ptr<HostParts> parts;
  Line lines[std::size(kCallers)];
};

// The middle caller's record cannot be saved: only its own changes are taken
// back (its first two SVs too), the others' are kept, in one commit, and
// each caller is told its own outcome.
TEST_F(Batches, AFailedRequestInTheMiddleTakesBackOnlyItsOwnChanges) {
  store.failing_user = 58;
  const std::vector<Outcome> told = close_all_at_once();
  EXPECT_EQ(store.changes, 1);
  for (std::size_t i = 0; i < std::size(kCallers); ++i) {
    SCOPED_TRACE(kCallers[i]);
    const bool fails = kCallers[i] == 58;
    EXPECT_TRUE(told[i].finished);
    EXPECT_EQ(told[i].error.find("disk I/O error") != std::string::npos, fails) << told[i].error;
    const ventarw::UserRecord r = record(kCallers[i]);
    EXPECT_EQ(r.FIRST, fails ? "Caller" : "First");
    EXPECT_EQ(r.CITY, fails ? "" : "City " + std::to_string(kCallers[i]));
    EXPECT_EQ(r.BALANCE, fails ? 0u : 10u);
    // The answer set goes with the record changes of its OK.
    EXPECT_EQ(thread.call([&] { return store.answer_sets(kCallers[i]).size(); }), fails ? 0u : 1u);
  }
  EXPECT_TRUE(thread.call([&] { return parts->host.slots().empty(); }));
}

// The batch's one commit fails: no caller of it is told its answers were
// kept, none of their record changes is, and every slot ends with the error.
TEST_F(Batches, NoRequestIsToldSuccessBeforeItsBatchIsCommitted) {
  store.fail_commit = true;
  const std::vector<Outcome> told = close_all_at_once();
  EXPECT_EQ(store.changes, 1);
  for (std::size_t i = 0; i < std::size(kCallers); ++i) {
    SCOPED_TRACE(kCallers[i]);
    EXPECT_TRUE(told[i].finished);
    EXPECT_NE(told[i].error.find("cannot commit"), std::string::npos) << told[i].error;
    const ventarw::UserRecord r = record(kCallers[i]);
    EXPECT_EQ(r.FIRST, "Caller");
    EXPECT_EQ(r.BALANCE, 0u);
  }
  EXPECT_TRUE(thread.call([&] { return store.answer_sets(); }).empty()) << "no answer set outlives its batch";
  EXPECT_TRUE(thread.call([&] { return parts->host.slots().empty(); }));
}

}  // namespace batches
