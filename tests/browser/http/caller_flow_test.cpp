// A served slot's requests on the host thread, without HTTP: each request's
// entry points run in one change of the store (and so one take of the host
// lock), and a change that cannot be kept ends the slot with its error. The
// module is the real brenvik.so over a copy of the registration example.
#include "emulator/web/caller_flow.h"
#include "emulator/core/memory_store.h"
#include "platform/dos_path.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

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

}  // namespace
