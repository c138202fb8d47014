// The change journal on a real drive: each way a file changes put back by
// the undo, nested levels undone in their own order, the commit that
// removes the journal, and journals a stopped process left resolved by
// whether their id was committed.
#include "emulator/core/change_journal.h"

#include "emulator/core/memory_store.h"
#include "platform/dos_path.h"
#include "platform/dos_watch.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using ventarw::ChangeJournal;

class ChangeJournalTest : public ::testing::Test {
 protected:
  ChangeJournalTest() { dos_map_drive('C', drive.path().string()); }
  ~ChangeJournalTest() override { dos_map_drive('C', ""); }

  // A file of drive C:, or nothing when it is missing.
  std::optional<std::string> file(const std::string& name) const {
    if (!std::filesystem::exists(drive.path() / name)) return std::nullopt;
    return read_bytes(drive.native(name));
  }
  void append(const std::string& name, const std::string& bytes) const {
    std::ofstream(drive.path() / name, std::ios::binary | std::ios::app) << bytes;
  }
  void put(const std::string& name, const std::string& bytes) const { drive.write(name, bytes); }
  std::vector<std::string> journals() const {
    std::vector<std::string> found;
    for (const std::string& name : drive.names())
      if (name.rfind(ventarw::kJournalPrefix, 0) == 0) found.push_back(name);
    return found;
  }

  TempFolder drive;
  ChangeJournal journal{{drive.path().string()}};
  ventarw::MemoryStore store;
};

// Columns: the case, what the file held (none: missing), the way, what the
// change leaves.
struct WayCase {
  const char* id;
  std::optional<std::string> before;
  DosChangeWay way;
  std::string after;
};
const WayCase kWayCases[] = {
    {"append_to_a_file", "old\r\n", kDosChangeAppend, "old\r\nnew\r\n"},
    {"append_makes_a_file", std::nullopt, kDosChangeAppend, "new\r\n"},
    {"empty_a_file", "old\r\n", kDosChangeEmpty, "new\r\n"},
    {"empty_makes_a_file", std::nullopt, kDosChangeEmpty, "new\r\n"},
    {"rewrite_a_file", "41", kDosChangeRewrite, "42"},
    {"rewrite_makes_a_file", std::nullopt, kDosChangeRewrite, "1"},
};

class ChangeJournalWays : public ChangeJournalTest, public ::testing::WithParamInterface<WayCase> {};

TEST_P(ChangeJournalWays, AnAbandonedChangePutsTheFileBackAndRemovesItsJournal) {
  const WayCase& c = GetParam();
  if (c.before) put("A.TXT", *c.before);
  journal.begin_level();
  // An existing file is found whatever the case of its name.
  ASSERT_TRUE(journal.will_change(c.before ? "C:\\a.txt" : "C:\\A.TXT", c.way));
  EXPECT_EQ(journals().size(), 1u) << "the entry is on the drive before the change";
  put("A.TXT", c.after);
  journal.abandon_level();
  EXPECT_EQ(file("A.TXT"), c.before);
  EXPECT_TRUE(journals().empty());
}

TEST_P(ChangeJournalWays, ACommittedChangeKeepsTheFileAndRemovesItsJournal) {
  const WayCase& c = GetParam();
  if (c.before) put("A.TXT", *c.before);
  journal.begin_level();
  ASSERT_TRUE(journal.will_change("C:\\A.TXT", c.way));
  put("A.TXT", c.after);
  ASSERT_TRUE(journal.changed());
  const std::string id = journal.id();
  journal.sync_changed();
  journal.finish();
  EXPECT_EQ(file("A.TXT"), c.after);
  EXPECT_TRUE(journals().empty());
  EXPECT_EQ(journal.forgotten(), std::vector<std::string>{id}) << "its id is for the store to forget";
}

TEST_P(ChangeJournalWays, AJournalLeftByAStopIsUndoneUnlessItsIdWasCommitted) {
  const WayCase& c = GetParam();
  for (const bool committed : {false, true}) {
    SCOPED_TRACE(committed ? "committed" : "not committed");
    if (c.before)
      put("A.TXT", *c.before);
    else
      std::filesystem::remove(drive.path() / "A.TXT");
    journal.begin_level();
    ASSERT_TRUE(journal.will_change("C:\\A.TXT", c.way));
    put("A.TXT", c.after);
    if (committed) store.keep_change(journal.id(), {});
    journal.leave();  // the process stops here
    ASSERT_EQ(journals().size(), 1u);

    ChangeJournal next({drive.path().string()});
    next.recover(store);
    EXPECT_EQ(file("A.TXT"), committed ? std::optional<std::string>(c.after) : c.before);
    EXPECT_TRUE(journals().empty());
    // Resolved once: a second take of the lock finds nothing to do.
    put("A.TXT", "later");
    next.recover(store);
    EXPECT_EQ(file("A.TXT"), "later");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeJournalWays, ::testing::ValuesIn(kWayCases),
                         [](const auto& row) { return std::string(row.param.id); });

// An inner level undone takes back its own changes and no others; the
// outer one undone takes the files back to before the whole change, however
// often and however each was changed in between.
TEST_F(ChangeJournalTest, NestedLevelsAreUndoneNewestFirst) {
  put("A.TXT", "a0");
  journal.begin_level();
  ASSERT_TRUE(journal.will_change("C:\\A.TXT", kDosChangeAppend));
  append("A.TXT", "+outer");

  journal.begin_level();
  ASSERT_TRUE(journal.will_change("C:\\A.TXT", kDosChangeEmpty));
  put("A.TXT", "inner");
  ASSERT_TRUE(journal.will_change("C:\\B.TXT", kDosChangeAppend));
  put("B.TXT", "b");
  ASSERT_TRUE(journal.will_change("C:\\A.TXT", kDosChangeAppend));
  append("A.TXT", "+more");
  journal.abandon_level();
  EXPECT_EQ(file("A.TXT"), "a0+outer");
  EXPECT_EQ(file("B.TXT"), std::nullopt);

  journal.begin_level();
  ASSERT_TRUE(journal.will_change("C:\\B.TXT", kDosChangeRewrite));
  put("B.TXT", "kept by the inner level");
  journal.commit_inner();
  ASSERT_TRUE(journal.will_change("C:\\A.TXT", kDosChangeRewrite));
  put("A.TXT", "rewritten");
  EXPECT_EQ(journals().size(), 1u) << "one journal per drive and change";

  journal.abandon_level();
  EXPECT_EQ(file("A.TXT"), "a0");
  EXPECT_EQ(file("B.TXT"), std::nullopt);
  EXPECT_TRUE(journals().empty());
}

// The journal file holds one entry per file, the first change of each,
// which is what a stop's undo needs; a torn last entry (the stop came while
// it was written, before its change went ahead) is left out.
TEST_F(ChangeJournalTest, AJournalHoldsTheFirstChangeOfEachFileAndSurvivesATornEnd) {
  put("A.TXT", "a0");
  journal.begin_level();
  ASSERT_TRUE(journal.will_change("C:\\A.TXT", kDosChangeEmpty));
  put("A.TXT", "a1");
  ASSERT_TRUE(journal.will_change("C:\\A.TXT", kDosChangeEmpty));
  put("A.TXT", "a2");
  ASSERT_TRUE(journal.will_change("C:\\SUB\\B.TXT", kDosChangeAppend));
  const std::string name = journals().at(0);
  const std::string bytes = read_bytes(drive.native(name));
  const std::vector<ChangeJournal::Entry> entries = ChangeJournal::decode(bytes, "root");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].below, "A.TXT");
  EXPECT_EQ(entries[0].contents, "a0");
  EXPECT_TRUE(entries[0].existed);
  EXPECT_EQ(entries[1].below, "SUB/B.TXT");
  EXPECT_FALSE(entries[1].existed);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    const std::size_t whole = ChangeJournal::decode(bytes.substr(0, cut), "root").size();
    EXPECT_LE(whole, 1u) << cut;
  }
  journal.leave();
  // A stop while the second entry was written: only the first is undone.
  put(name, bytes.substr(0, bytes.size() - 3));
  ChangeJournal next({drive.path().string()});
  next.recover(store);
  EXPECT_EQ(file("A.TXT"), "a0");
  EXPECT_TRUE(journals().empty());
}

// A change that went wrong fails its own level only.
TEST_F(ChangeJournalTest, AFailureBelongsToTheLevelItHappenedIn) {
  journal.begin_level();
  journal.begin_level();
  journal.fail("the answers file C:\\A.TXT was not written whole");
  EXPECT_EQ(journal.failure(), "the answers file C:\\A.TXT was not written whole");
  journal.abandon_level();
  EXPECT_EQ(journal.failure(), "");
  journal.abandon_level();
}

// Names that lead to no file to keep go ahead unjournaled: the open fails
// or writes nothing the journal could put back.
TEST_F(ChangeJournalTest, DevicesAndUnmappedDrivesGoAheadUnjournaled) {
  journal.begin_level();
  EXPECT_TRUE(journal.will_change("C:\\NUL", kDosChangeAppend));
  EXPECT_TRUE(journal.will_change("Q:\\A.TXT", kDosChangeAppend));
  std::filesystem::create_directory(drive.path() / "DIR");
  EXPECT_TRUE(journal.will_change("C:\\DIR", kDosChangeEmpty));
  EXPECT_FALSE(journal.changed());
  EXPECT_TRUE(journals().empty());
  journal.abandon_level();
}

}  // namespace
