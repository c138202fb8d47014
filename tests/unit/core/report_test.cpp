// The slot's reports: every kind has its text with no placeholder left, and
// the slot watch tells the files of an entry point apart by when they are
// opened, leaves the counter of numbered answers files aside, and counts as
// written only text that reached a file or a record change in PLUGDIALOG.
#include "emulator/core/shown_text.h"
#include "emulator/core/slot_report.h"
#include "emulator/core/slot_watch.h"
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using ventarw::Report;
using ventarw::ReportKind;
using ventarw::SlotWatch;
using Phase = ventarw::SlotWatch::Phase;

TEST(SlotReport, EveryKindHasItsOwnTextWithEveryPlaceholderFilled) {
  std::vector<std::string> texts;
  // The bound takes AnswersWritten as the last kind, so a new kind has to be declared before it to
  // be covered here.
  for (int k = 0; k <= static_cast<int>(ReportKind::AnswersWritten); ++k) {
    Report r;
    r.kind = static_cast<ReportKind>(k);
    r.name = "C:\\NAME";
    r.detail = "why";
    r.kept = 3;
    const std::string text = ventarw::report_text(r);
    // A brace still in the text means a placeholder was not filled, so the sample values above
    // must hold no brace themselves.
    EXPECT_EQ(text.find('{'), std::string::npos) << k << ": " << text;
    // Each text is compared with those of all lower-numbered kinds, which catches two kinds
    // sharing one wording, even though every kind gets the same name, detail and count.
    for (const std::string& other : texts) EXPECT_NE(text, other) << k << " has the text of an earlier kind";
    texts.push_back(text);
  }
}

TEST(SlotReport, ACutArgumentLineShowsWhatIsLost) {
  Report r;
  r.kind = ReportKind::ArgLineCut;
  r.name = "A.DLG,B.RES";
  // The first 8 of the 11 characters are "A.DLG,B.", which leaves "RES" as the part the text has
  // to quote as lost.
  r.kept = 8;
  EXPECT_EQ(
      ventarw::report_text(r),
      "the argument line \"A.DLG,B.RES\" is 11 characters, and the module reads only the first 8: \"RES\" is cut off");
}

TEST(SlotReport, TheFirstVerdictThatIsNotDoneIsTheSlots) {
  const auto of = [](std::vector<ReportKind> kinds) {
    std::vector<Report> reports;
    // Only the kind differs between these reports, so the verdict has to come from the kinds and
    // their order alone.
    for (ReportKind kind : kinds) reports.push_back(Report{kind, "", "", "", 0});
    return ventarw::verdict_of(reports);
  };
  EXPECT_EQ(of({}), ventarw::Verdict::Done);
  // Both of these kinds are reported and still leave the slot Done: a report by itself does not
  // make a verdict.
  EXPECT_EQ(of({ReportKind::ListFileUnopened, ReportKind::ArgLineCut}), ventarw::Verdict::Done);
  EXPECT_EQ(of({ReportKind::DialogScriptUnopened, ReportKind::NoDialogBuilt}), ventarw::Verdict::NoDialog);
  EXPECT_EQ(of({ReportKind::NothingWritten, ReportKind::ChainedModuleMissing}), ventarw::Verdict::NothingWritten);
}

// The file layer's events, as dos_text.cpp makes them.
DosWatchEvent event(std::uint32_t kind, const char* name, std::int32_t error = 0) {
  // The braces zero the fields not set below, so an opening event carries token 0, 0 bytes and no
  // failure. The name is kept as a bare pointer, which is fine for the string literals passed
  // here.
  DosWatchEvent e{};
  e.size = sizeof e;
  e.kind = kind;
  e.dos_name = name;
  e.error = error;
  return e;
}
DosWatchEvent closed(std::uint32_t token, std::uint64_t bytes, bool failed = false) {
  // A closing event has no name. The watch can match it to its file only by the token that
  // file_event returned when the file was opened for writing.
  DosWatchEvent e = event(kDosClosedWriting, nullptr);
  e.token = token;
  e.bytes = bytes;
  e.failed = failed ? 1 : 0;
  return e;
}

std::vector<ReportKind> kinds(SlotWatch& watch) {
  std::vector<ReportKind> out;
  for (const Report& r : watch.take_reports()) out.push_back(r.kind);
  return out;
}

TEST(SlotWatch, TheFirstFileReadIsTheScriptAndLaterOnesListFiles) {
  SlotWatch watch;
  watch.begin(Phase::Process, "A.DLG,A.RES");
  watch.file_event(event(kDosReadingFailed, "A.DLG", ENOENT));
  watch.file_event(event(kDosReadingFailed, "LIST.TXT", ENOENT));
  EXPECT_EQ(kinds(watch), (std::vector<ReportKind>{ReportKind::DialogScriptUnopened, ReportKind::ListFileUnopened}));

  watch.begin(Phase::Dialog, "A.DLG,A.RES");
  // A successful open takes the first place just as a failed one does, so the LIST.TXT failures
  // that follow are about a list file and not about the script.
  watch.file_event(event(kDosOpenedForReading, "A.RES"));
  // "LM" reads its list file once for each item selected: told once.
  for (int selected = 0; selected < 3; ++selected) watch.file_event(event(kDosReadingFailed, "LIST.TXT", ENOENT));
  EXPECT_EQ(kinds(watch), (std::vector<ReportKind>{ReportKind::ListFileUnopened}));
}

TEST(SlotWatch, TheCounterIsNoAnswersFile) {
  SlotWatch watch;
  watch.begin(Phase::Dialog, "A.DLG,A.RES");
  watch.file_event(event(kDosOpenedForReading, "A.RES"));
  // The counter is known whatever the case of its name: it is read here in capitals and written
  // below in small letters, and neither failure may give a report.
  watch.file_event(event(kDosReadingFailed, "C:\\R\\RECNUM.DAT", ENOENT));
  const std::uint32_t counter = watch.file_event(event(kDosOpenedForWriting, "C:\\R\\recnum.dat"));
  ASSERT_NE(counter, 0u) << "watched for a rewrite that fails";
  watch.file_event(closed(counter, 2));
  watch.file_event(event(kDosWritingFailed, "C:\\R\\recnum.dat", EACCES));
  EXPECT_FALSE(watch.wrote());
  EXPECT_EQ(kinds(watch), std::vector<ReportKind>{});
  // 57.1 is not the counter, so its failed open is reported. Because it was never made, the
  // counter's failure just before does not fail the change.
  watch.file_event(event(kDosWritingFailed, "C:\\R\\57.1", ENOENT));
  EXPECT_EQ(kinds(watch), (std::vector<ReportKind>{ReportKind::AnswersFileUnopened}));
  EXPECT_EQ(watch.take_change_failure(), "") << "no numbered file was made: nobody gets its number twice";
}

// A counter that was not rewritten fails the change once its numbered file
// is made (the next caller would draw the same number); so does an answers
// file not written whole.
TEST(SlotWatch, ACounterLeftBehindOrATornAnswersFileFailsTheChange) {
  SlotWatch watch;
  watch.begin(Phase::Dialog, "A.DLG,A.RES");
  const std::uint32_t counter = watch.file_event(event(kDosOpenedForWriting, "C:\\R\\recnum.dat"));
  watch.file_event(closed(counter, 2, true));
  // The failed rewrite is held back at this point, and asking for it early does not lose it: the
  // same failure comes out once 57.41 is opened.
  EXPECT_EQ(watch.take_change_failure(), "");
  const std::uint32_t numbered = watch.file_event(event(kDosOpenedForWriting, "C:\\R\\57.41"));
  EXPECT_EQ(watch.take_change_failure(), "the counter C:\\R\\recnum.dat was not rewritten");
  watch.file_event(closed(numbered, 10));

  watch.begin(Phase::Dialog, "A.DLG,A.RES");
  // Here the counter cannot even be opened, so there is no token and no closing event. The
  // system's error number supplies the reason at the end of the message.
  watch.file_event(event(kDosWritingFailed, "C:\\R\\recnum.dat", ENOSPC));
  watch.file_event(event(kDosOpenedForWriting, "C:\\R\\57.42"));
  EXPECT_EQ(watch.take_change_failure(), "the counter C:\\R\\recnum.dat cannot be rewritten: no space left on device");

  watch.begin(Phase::Dialog, "A.DLG,A.RES");
  const std::uint32_t answers = watch.file_event(event(kDosOpenedForWriting, "C:\\ANSWERS.TXT"));
  // The 15 bytes that landed do not save the change. Unlike the counter, an answers file fails it
  // directly at its closing, with no second file needed.
  watch.file_event(closed(answers, 15, true));
  EXPECT_EQ(watch.take_change_failure(), "the answers file C:\\ANSWERS.TXT was not written whole");
}

TEST(SlotWatch, WrittenMeansBytesInAFileOrARecordChangedInTheDialogsEntryPoint) {
  SlotWatch watch;
  watch.begin(Phase::Process, "A.DLG,A.RES");
  watch.record_changed();
  watch.begin(Phase::Dialog, "A.DLG,A.RES");
  EXPECT_FALSE(watch.wrote()) << "a change made while the dialog was built is no answer";

  const std::uint32_t empty = watch.file_event(event(kDosOpenedForWriting, "C:\\EMPTY.TXT"));
  ASSERT_NE(empty, 0u);
  watch.file_event(closed(empty, 0));
  EXPECT_FALSE(watch.wrote());
  // Adding 1000 gives a token the watch has not handed out, so its 5 bytes belong to no file it
  // knows.
  watch.file_event(closed(empty + 1000, 5));
  EXPECT_FALSE(watch.wrote()) << "a token never given counts for nothing";

  const std::uint32_t full = watch.file_event(event(kDosOpenedForWriting, "C:\\ANSWERS.TXT"));
  watch.file_event(closed(full, 12, true));
  EXPECT_TRUE(watch.wrote()) << "some text landed before the write failed";
  // These are all the reports since the watch was made, so the file closed with 0 bytes added none
  // of its own.
  EXPECT_EQ(kinds(watch), (std::vector<ReportKind>{ReportKind::AnswersFileUnwritten}));

  // A new entry point starts with nothing written, which lets the record change below prove that
  // it is enough without any file.
  watch.begin(Phase::Dialog, "A.DLG,A.RES");
  EXPECT_FALSE(watch.wrote());
  watch.record_changed();
  EXPECT_TRUE(watch.wrote());

  // A file written whole is told as where the answers went, by its DOS name and host path.
  dos_map_drive('C', "/srv/board");
  const std::uint32_t whole = watch.file_event(event(kDosOpenedForWriting, "C:\\ANSWERS.TXT"));
  // Closed without failure and with bytes in it, the file gives a report of success, where the
  // failed closing above gave AnswersFileUnwritten.
  watch.file_event(closed(whole, 12));
  const std::vector<Report> reports = watch.take_reports();
  ASSERT_EQ(reports.size(), 1u);
  // The host path as this system joins it.
#if defined(_WIN32)
  const std::string path = "/srv/board\\ANSWERS.TXT";
#else
  const std::string path = "/srv/board/ANSWERS.TXT";
#endif
  EXPECT_EQ(ventarw::report_text(reports[0]), "the answers were written to C:\\ANSWERS.TXT (" + path + ")");
}

TEST(SlotWatch, NothingIsReportedOutsideTheEntryPointsOrForTheHostsOwnFiles) {
  SlotWatch watch;
  watch.begin(Phase::Process, "A.DLG,A.RES");
  watch.end();
  watch.file_event(event(kDosReadingFailed, "A.DLG", ENOENT));
  // Token 0 means the file is not watched. After end() this holds even for a name that gets a
  // token in the dialog's entry point.
  EXPECT_EQ(watch.file_event(event(kDosOpenedForWriting, "C:\\ANSWERS.TXT")), 0u);
  watch.begin(Phase::Process, "A.DLG,A.RES");
  EXPECT_EQ(watch.file_event(event(kDosOpenedForWriting, "C:\\LOG.TXT")), 0u) << "PLUGPROCESS writes no answers";
  // The same event during Phase::Dialog would be reported as AnswersFileUnopened; here it must
  // leave no trace.
  watch.file_event(event(kDosWritingFailed, "C:\\LOG.TXT", ENOENT));
  EXPECT_EQ(kinds(watch), std::vector<ReportKind>{});
}

TEST(SlotWatch, ACutArgumentLineIsToldOncePerModule) {
  SlotWatch watch;
  const std::string line(90, 'x');
  watch.start_module(false);
  watch.args_read(line, 86);
  watch.args_read(line, 86);
  // The size of 86 includes the closing null, so 85 characters just fit and give no report, while
  // the line of 90 loses its last 5.
  watch.args_read(std::string(85, 'x'), 86);
  // Starting the next module allows the cut to be told again, now as the chained kind, and keeps
  // the first module's report for the take below.
  watch.start_module(true);
  watch.args_read(line, 86);
  const std::vector<Report> reports = watch.take_reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].kind, ReportKind::ArgLineCut);
  EXPECT_EQ(reports[0].kept, 85u);
  EXPECT_EQ(reports[1].kind, ReportKind::ChainedArgLineCut);
}

}  // namespace

TEST(ShownCount, TheNounIsPluralUnlessThereIsOne) {
  EXPECT_EQ(ventarw::counted(0, "open session"), "0 open sessions");
  EXPECT_EQ(ventarw::counted(1, "open session"), "1 open session");
  EXPECT_EQ(ventarw::counted(2, "open session"), "2 open sessions");
}
