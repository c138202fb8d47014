// The writer's faults seen by a host that keeps every OK whole or not at
// all (change_journal.h): a torn answers file, a counter that cannot be
// rewritten and a journal that cannot be written each fail the change, and
// the files are put back as they were; the module itself does what it
// always did inside its call.
#include "emulator/core/change_journal.h"
#include "fault_fixture.h"
#include "tests/support/file_size_limit.h"

#include <filesystem>

namespace {

using Lines = std::vector<std::string>;

const Lines kDialog = {"DS,1,1,1,100,100,T", "EB,1,1,1,50,100,1,TD,typed"};

class DurableChangeTest : public FaultTest {
 protected:
  void SetUp() override {
    host.set_journal(&journal);
    ASSERT_EQ(build(kDialog), 0);
  }
  void TearDown() override { host.set_journal(nullptr); }

  // PLUGDIALOG with OK in an entry scope, watched as the slot runner watches
  // it; gives why the change was not kept, "" when it was.
  std::string ok_in_a_scope() {
    try {
      ventarw::Host::EntryScope scope(host);
      {
        ventarw::SlotWatch::Watching watching(slot().watch, ventarw::SlotWatch::Phase::Dialog, slot().argline);
        EXPECT_EQ(dialog_closing(), 2) << "the module does what it always did";
      }
      scope.commit();
      return "";
    } catch (const ventarw::ChangeNotKept& e) {
      return e.what();
    }
  }
  std::vector<std::string> journals() const {
    std::vector<std::string> found;
    for (const std::string& name : folder.names())
      if (name.rfind(ventarw::kJournalPrefix, 0) == 0) found.push_back(name);
    return found;
  }

  ventarw::ChangeJournal journal{{folder.path().string()}};
};

// A write that fails half way (a file size limit, as a full disk would)
// was reported as success: now the change fails and the file is cut back.
TEST_F(DurableChangeTest, ATornAnswersFileFailsTheChangeAndIsCutBack) {
  const std::string old(100, 'x');
  folder.write("OUT.TXT", old);
  file("D.RES", {"H,T,C:\\OUT.TXT", "LT,a first line of answers", "EL,1", "LT,and a second", "EL,1"});
  {
    FileSizeLimit limit(old.size() + 10);
    EXPECT_EQ(ok_in_a_scope(), "the answers file C:\\OUT.TXT was not written whole");
  }
  EXPECT_EQ(bytes_of("OUT.TXT"), old);
  EXPECT_TRUE(journals().empty());

  EXPECT_EQ(ok_in_a_scope(), "");
  EXPECT_EQ(bytes_of("OUT.TXT"), old + "a first line of answers\r\nand a second\r\n");
  EXPECT_TRUE(journals().empty());
}

// A counter that cannot be rewritten left the next caller the same number,
// silently: now the change fails and its numbered file is removed. A
// counter that is a folder is read as none (1) and cannot be replaced; one
// under a file size limit of 0 cannot be journaled or written.
TEST_F(DurableChangeTest, ACounterThatCannotBeRewrittenFailsTheChange) {
  make_folder("ANS/recnum.dat");
  file("D.RES", {"H,TU,C:\\ANS", "LT,answer", "EL,1"});
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(ok_in_a_scope(), "the counter C:\\ANS\\recnum.dat cannot be rewritten: is a directory");
    EXPECT_EQ(folder.names("ANS"), Lines{"recnum.dat"}) << "no caller's answers in 57.1, nor two callers'";
  }
  std::filesystem::remove(folder.path() / "ANS/recnum.dat");
  folder.write("ANS/recnum.dat", "41");
  {
    FileSizeLimit limit(0);
    const std::string why = ok_in_a_scope();
    EXPECT_NE(why.find("C:\\ANS\\recnum.dat"), std::string::npos) << why;
  }
  EXPECT_EQ(folder.names("ANS"), Lines{"recnum.dat"});
  EXPECT_EQ(bytes_of("ANS/recnum.dat"), "41");

  EXPECT_EQ(ok_in_a_scope(), "");
  EXPECT_EQ(bytes_of("ANS/57.41"), "answer\r\n");
  EXPECT_EQ(bytes_of("ANS/recnum.dat"), "42");
}

// What an emptied file held goes into the journal before it is emptied; a
// journal that cannot take it refuses the open, which the module meets as
// an answers file that cannot be opened, and the change fails.
TEST_F(DurableChangeTest, AJournalThatCannotBeWrittenRefusesTheOpen) {
  const std::string old(4096, 'o');
  folder.write("OUT.TXT", old);
  file("D.RES", {"H,TO,C:\\OUT.TXT", "LT,new", "EL,1"});
  {
    FileSizeLimit limit(1024);
    const std::string why = ok_in_a_scope();
    EXPECT_NE(why.find("cannot write the journal of C:\\OUT.TXT"), std::string::npos) << why;
  }
  EXPECT_EQ(bytes_of("OUT.TXT"), old);
  EXPECT_TRUE(journals().empty());
}

// Two entry scopes in one, as a batch of requests runs: the inner one that
// failed takes back its own file and no other.
TEST_F(DurableChangeTest, AFailedInnerScopeTakesBackOnlyItsOwnFiles) {
  folder.write("OUT.TXT", "old\r\n");
  file("D.RES", {"H,T,C:\\OUT.TXT", "LT,answer", "EL,1"});
  ventarw::Host::EntryScope batch(host);
  EXPECT_EQ(ok_in_a_scope(), "");
  EXPECT_EQ(bytes_of("OUT.TXT"), "old\r\nanswer\r\n");
  EXPECT_FALSE(journals().empty()) << "the batch is not committed yet";
  {
    FileSizeLimit limit(14);
    EXPECT_NE(ok_in_a_scope(), "");
  }
  EXPECT_EQ(bytes_of("OUT.TXT"), "old\r\nanswer\r\n");
  batch.commit();
  EXPECT_EQ(bytes_of("OUT.TXT"), "old\r\nanswer\r\n");
  EXPECT_TRUE(journals().empty());
}

}  // namespace
