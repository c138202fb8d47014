// The slot runner over the fixture module linked into this program: when a
// dialog is shown, chaining in turn with a dialog each, endless chains,
// broadcasts between slots, message boxes and the focus window, and module
// lookup by name.
#include "emulator/core/broadcast.h"
#include "emulator/core/dialog_answers.h"
#include "emulator/core/linked_module.h"
#include "emulator/core/module_lookup.h"
#include "emulator/core/slot_runner.h"
#include "host_fixture.h"
#include "platform/winapi.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/core/fixtures/fixture_module.h"

#include <thread>

namespace {

// Runs the slot runner on modules linked into the test program. The fixture module's journal
// outlives a single test, so the constructor clears it. It also closes the slot that HostTest
// holds, because the expected journals count on slot 1 being free and several tests check that no
// slot is left open.
class Runner : public HostTest {
 protected:
  Runner() {
    fixture_clear();
    host.close_slot(*slot);
    modules.add(ventarw::linked_module("NEXT.DLL"));
  }
  // Splits the journal at line feeds, so an event whose text holds a line feed takes up more than
  // one entry.
  std::vector<std::string> journal() const {
    std::vector<std::string> out;
    std::istringstream in(fixture_journal());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

  ventarw::Module fixture = ventarw::linked_module("fixture");
  ventarw::ModuleSet modules;
  // Members are initialised in the order they are declared, so the runner has to stay below the
  // module set it is built from.
  ventarw::SlotRunner runner{host, modules};
};

using Lines = std::vector<std::string>;

TEST_F(Runner, ShowsTheDialogOnlyWhenAskedFor) {
  unsigned shown = 0;
  // Stands in for the user: it gets the dialog once it is built, puts in the answer, and returns
  // the end code the dialog closes with.
  auto fill = [&](ventarw::Slot&, ventarw::Dialog& dialog, unsigned number) {
    ++shown;
    EXPECT_EQ(number, 1u);
    ventarw::answer_text(dialog, 1, "hello\nworld");
    return std::uint16_t{7};
  };
  const auto quiet = runner.run(20, "nodialog", fixture, fill);
  ASSERT_EQ(quiet.size(), 1u);
  EXPECT_FALSE(quiet[0].dialog_shown);
  EXPECT_EQ(shown, 0u);
  EXPECT_EQ(journal(), (Lines{"TYPE 1 nodialog", "BROADCAST 1 kind 1 length 116", "PROCESS nodialog", "DESTROY 1"}));

  // Without this the indexes into the journal below would count from the quiet run's four events.
  fixture_clear();
  const auto asked = runner.run(20, "dialog", fixture, fill);
  EXPECT_EQ(shown, 1u);
  EXPECT_EQ(asked[0].type, 7);
  EXPECT_EQ(asked[0].title, "fixture");
  EXPECT_EQ(asked[0].end_code, 7);
  EXPECT_EQ(asked[0].dialog, 2);
  // The 7 is the end code from fill. The entry stops at the carriage return because journal()
  // splits at the line feed that follows, which leaves the rest of the answer in the next entry.
  EXPECT_EQ(journal()[3], "DIALOG 7 hello\r") << "the limit of 10 cut the answer; VNGETTEXT sees CR LF";
  EXPECT_TRUE(host.slots().empty());
}

TEST_F(Runner, ChainsInTurnEachWithItsOwnDialog) {
  std::vector<unsigned> numbers;
  auto fill = [&](ventarw::Slot& shown, ventarw::Dialog&, unsigned number) {
    numbers.push_back(number);
    EXPECT_EQ(host.current_slot(), nullptr) << "no entry point runs while the caller fills the dialog";
    EXPECT_EQ(shown.number, 1);
    return ventarw::kEndOk;
  };
  // Both chain-late commands belong to the first module, which queues two more: one with the line
  // "dialog" and one with "-", which arrives as an empty line. The third module thus shows no
  // dialog, and fill is called for dialogs 1 and 2 alone. The lower-case next.dll still finds
  // NEXT.DLL.
  const auto runs = runner.run(20, "dialog;chain-late next.dll dialog;chain-late NEXT.DLL -", fixture, fill);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].module, "NEXT.DLL");
  EXPECT_EQ(numbers, (std::vector<unsigned>{1, 2}));
  EXPECT_EQ(journal(), (Lines{
                           "TYPE 1 dialog;chain-late next.dll dialog;chain-late NEXT.DLL -",
                           "BROADCAST 1 kind 1 length 116",
                           "PROCESS dialog;chain-late next.dll dialog;chain-late NEXT.DLL -",
                           "DIALOG 1 ",
                           "DESTROY 1",
                           "TYPE 1 dialog",
                           "BROADCAST 1 kind 1 length 116",
                           "PROCESS dialog",
                           "DIALOG 1 ",
                           "DESTROY 1",
                           "TYPE 1 ",
                           "BROADCAST 1 kind 1 length 116",
                           "PROCESS ",
                           "DESTROY 1",
                       }));
}

TEST_F(Runner, AChainQueuedBeforeTheDialogSkipsIt) {
  // Here the chain is queued while the dialog is being built, not from the dialog's entry point as
  // with chain-late. The first module has a dialog but is not asked to show it, so DESTROY follows
  // straight after PROCESS.
  const auto runs = runner.run(20, "dialog;chain NEXT.DLL nodialog", fixture);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FALSE(runs[0].dialog_shown);
  EXPECT_EQ(journal()[3], "DESTROY 1");
}

TEST_F(Runner, StopsAnEndlessChain) {
  try {
    runner.run(20, "loop NEXT.DLL", fixture);
    ADD_FAILURE() << "no error";
  } catch (const ventarw::RunError& e) {
    EXPECT_NE(std::string(e.what()).find("more than 1000 modules chained"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(host.slots().empty());
  const Lines events = journal();
  // The first module and the 1000 chained after it each ran and were destroyed before the error,
  // which comes when one more is asked for. The slot is closed although run() throws.
  EXPECT_EQ(std::count(events.begin(), events.end(), "DESTROY 1"), 1001);
}

TEST_F(Runner, AModuleNotFoundEndsTheChainAndIsReportedByTheModuleThatAskedForIt) {
  const auto runs = runner.run(20, "chain GONE.DLL -", fixture);
  // The missing module gets no run of its own. Its report is added to the run of the module that
  // queued it, and that makes the verdict Failed.
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].reports.size(), 1u);
  const ventarw::Report& missing = runs[0].reports[0];
  EXPECT_EQ(missing.kind, ventarw::ReportKind::ChainedModuleMissing);
  EXPECT_EQ(ventarw::verdict_of(runs[0].reports), ventarw::Verdict::Failed);
  EXPECT_NE(ventarw::report_text(missing).find("module GONE.DLL not found"), std::string::npos)
      << ventarw::report_text(missing);
  EXPECT_TRUE(host.slots().empty());
}

// What each module of a slot is reported for: no dialog built, one built
// and never shown, OK with nothing written (the fixture writes nothing), and
// none of these for a module that hands the slot on, or for Cancel.
TEST_F(Runner, ReportsAModuleThatShowedNoDialogOrWroteNothingOnOk) {
  using ventarw::ReportKind;
  struct Case {
    const char* id;
    const char* argline;
    // Used for each dialog the case shows, whichever module built it.
    std::uint16_t end_code;
    std::vector<std::vector<ReportKind>> reports;  // one list per module run
  };
  // A list written {{}} is one module with no report, not a slot without modules. In chained_on_ok
  // the first module ends with OK and writes nothing, yet is not reported because it hands the
  // slot on. The second gets an empty line, builds no dialog, and is reported for that.
  const Case cases[] = {
      // clang-format off
      {"nothing_built",   "quiet",                          ventarw::kEndOk,     {{ReportKind::NoDialogBuilt}}},
      {"built_not_shown", "nodialog",                       ventarw::kEndOk,     {{ReportKind::DialogNeverShown}}},
      {"ok_nothing",      "dialog",                         ventarw::kEndOk,     {{ReportKind::NothingWritten}}},
      {"cancel",          "dialog",                         ventarw::kEndCancel, {{}}},
      {"chained_on_ok",   "dialog;chain-late NEXT.DLL -",   ventarw::kEndOk,     {{}, {ReportKind::NoDialogBuilt}}},
      {"chained_at_once", "chain NEXT.DLL dialog",          ventarw::kEndCancel, {{}, {}}},
      // clang-format on
  };
  for (const Case& c : cases) {
    const auto runs =
        runner.run(20, c.argline, fixture, [&](ventarw::Slot&, ventarw::Dialog&, unsigned) { return c.end_code; });
    std::vector<std::vector<ReportKind>> seen;
    for (const ventarw::ModuleRun& run : runs) {
      // Adds the list before looking at the reports, so that a run without any still counts as a
      // module in the comparison.
      seen.emplace_back();
      for (const ventarw::Report& report : run.reports) seen.back().push_back(report.kind);
    }
    EXPECT_EQ(seen, c.reports) << c.id;
  }
}

TEST_F(Runner, BroadcastsArrivalsAndDepartures) {
  ventarw::Slot& first = runner.open(20, "nodialog");
  // start() leaves the slot open, unlike run(), so this module is still there to hear the second
  // slot come and go.
  runner.start(first, fixture);
  fixture_clear();
  runner.run(20, "nodialog", fixture);
  // The slot already present hears of the newcomer before the newcomer gets its own list. A record
  // takes 113 bytes: kind 1 has 3 bytes in front of its records, so one gives 116 and two give 3 +
  // 226 = 229, and kind 2 has 1 byte in front of one record, 114. Kind 3 is a byte and a 4-byte
  // number.
  EXPECT_EQ(journal(), (Lines{
                           "TYPE 2 nodialog",
                           "BROADCAST 1 kind 2 length 114",
                           "BROADCAST 2 kind 1 length 229",
                           "PROCESS nodialog",
                           "DESTROY 2",
                           "BROADCAST 1 kind 3 length 5",
                       }));
  runner.close(first);
}

TEST(Broadcast, RecordLayout) {
  const ventarw::BroadRecord r = ventarw::encode_broad_record(
      {0x01020304, -2, 3, "Ann", "", "Lee", std::string_view("handle-that-is-much-longer-than-forty-characters")});
  // Numbers are stored low byte first: 0x01020304 becomes 4, 3, 2, 1, and -2 becomes FE FF FF FF.
  // The 3 takes the single byte at offset 8.
  EXPECT_EQ((std::vector<int>(r.begin(), r.begin() + 9)), (std::vector<int>{4, 3, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 3}));
  // The three texts start 21 bytes apart, at 9, 30 and 51. The last text starts at 72 and is cut
  // to 40 characters, so with its terminating null the record ends after 113 bytes.
  EXPECT_STREQ(reinterpret_cast<const char*>(&r[9]), "Ann");
  EXPECT_STREQ(reinterpret_cast<const char*>(&r[30]), "");
  EXPECT_STREQ(reinterpret_cast<const char*>(&r[51]), "Lee");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[72])),
            std::string("handle-that-is-much-longer-than-forty-characters").substr(0, 40));
  EXPECT_EQ(ventarw::leave_message(-2), (std::vector<std::uint8_t>{3, 0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Runner, MessagesAreRecordedPassedOnAndTraced) {
  std::vector<std::string> sunk;
  host.set_message_sink([&](const ventarw::ShownMessage& m) { sunk.push_back(m.caption + ": " + m.text); });
  trace_on();
  runner.run(20, "message Hello", fixture);
  EXPECT_EQ(sunk, (Lines{"Fixture: Hello"}));
  // The trace also holds the module's other host calls, so the line is searched for instead of
  // comparing the whole list.
  const Lines traced = lines();
  EXPECT_NE(std::find(traced.begin(), traced.end(), "MessageBox(\"Hello\", \"Fixture\", 0)"), traced.end());
  EXPECT_EQ(MessageBoxA(nullptr, "x", "y", 0), 1) << "IDOK";
}

TEST_F(Runner, FocusIsTheCurrentSlotsDialog) {
  ventarw::Slot& s = host.open_slot(20, "");
  EXPECT_EQ(GetFocus(), nullptr) << "no current slot";
  // From here on s is the current slot, so the next null can only come from the missing dialog.
  ventarw::Host::CurrentSlot current(host, s);
  EXPECT_EQ(GetFocus(), nullptr) << "no dialog yet";
  VNNEWDIALOG(s.handle(), "Survey", 1, 1, 9, 9);
  EXPECT_NE(GetFocus(), nullptr);
}

TEST_F(Runner, EntryPointsRunOnlyOnTheHostThread) {
  bool refused = false;
  std::thread other([&] {
    // The error has to be caught inside the thread, since an exception that leaves a thread's
    // function ends the whole program.
    try {
      runner.run(20, "nodialog", fixture);
    } catch (const ventarw::RunError&) {
      refused = true;
    }
  });
  // Joining first makes it sound to read refused without a lock. The empty journal then shows that
  // the refusal came before any entry point ran.
  other.join();
  EXPECT_TRUE(refused);
  EXPECT_TRUE(journal().empty());
}

TEST(ModuleLookup, FindsAnyCaseAndThisPlatformsModule) {
  TempFolder first, second;
  const std::string next = first.write("Next.SO", "");
  first.write("Other.dll", "");
  const std::string plain = second.write("plain.so", "");
  // This file matches "next.so" to the letter but lies in the second folder, so the cases for that
  // name show that folder order wins over an exact match.
  second.write("next.so", "");
  const std::vector<std::filesystem::path> folders{first.path(), second.path()};
  struct Case {
    const char* name;
    std::optional<std::filesystem::path> found;
  };
  // A name is matched without regard to case and without its Windows folder, and one ending in
  // .dll may be met by a .so file: "plain.DLL" finds plain.so. A .dll file is found under its own
  // name too, as Other.dll is. A path that ends in a backslash names no file and finds nothing.
  const Case cases[] = {
      // clang-format off
      {"NEXT.DLL", next},        {"next.dll", next},         {"C:\\MODS\\NEXT.DLL", next},
      {"next", next},            {"NEXT.so", next},          {"plain.DLL", plain},
      {"other.dll", first.path() / "Other.dll"},             {"missing.dll", std::nullopt},
      {"", std::nullopt},        {"C:\\MODS\\", std::nullopt},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(ventarw::find_module_file(c.name, folders), c.found) << c.name;
}

}  // namespace
