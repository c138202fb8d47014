// What the host tells the sysop about a slot that the module itself never
// says: a script, list or answers file that did not open, an argument line
// cut short, a chained module not found, a dialog never shown, OK given and
// nothing written. The module keeps silent by design; the host learns these
// by watching its file layer and its host calls (slot_watch.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ventarw {

// One row each of kReports (slot_report.cpp), which gives its text.
enum class ReportKind : std::uint8_t {
  DialogScriptUnnamed,
  DialogScriptUnopened,
  ResultScriptUnnamed,
  ResultScriptUnopened,
  ListFileUnopened,
  AnswersFileUnopened,
  AnswersFileUnwritten,
  ArgLineCut,
  ChainedArgLineCut,
  CorvexRefused,
  ChainedModuleMissing,
  NoDialogBuilt,
  DialogNeverShown,
  OkUndone,  // under serve: the OK's change was not kept, and the dialog came back
  NothingWritten,
  AnswersWritten,  // not a fault: where a caller's answers went, for the sysop's log
};

// What a report says of the slot's run as a whole.
enum class Verdict : std::uint8_t {
  Done,            // the run went on: the sysop should look, nothing more
  NoDialog,        // no dialog was built or none was shown
  NothingWritten,  // the dialog closed with OK and no answer went anywhere
  Failed,          // the host could not do what the module asked
};

struct Report {
  ReportKind kind{};
  std::string name;      // the DOS name, the argument line or the command the report is about
  std::string path;      // the host path of a DOS name ("" for none, or when it is the name itself)
  std::string detail;    // the system's reason, the text cut off, the entry point's result, ...
  std::size_t kept = 0;  // ArgLineCut, ChainedArgLineCut: the characters the module reads
};

Verdict verdict_of(ReportKind kind);

// The report as one line of text, without a program name in front; names
// and texts from scripts appear as they are (a front end escapes them).
std::string report_text(const Report& report);

// The verdict of a whole slot: that of its first report that is not Done.
Verdict verdict_of(const std::vector<Report>& reports);

}  // namespace ventarw
