// The reports the host makes of a slot, one row each: what it says of the
// run and its text. A text names what it is about as the script wrote it
// (the DOS name, the argument line) and where that led on this machine.
#include "emulator/core/slot_report.h"

namespace ventarw {

namespace {

struct ReportRow {
  ReportKind kind;
  Verdict verdict;
  const char* text;
};

// Columns: report, what it says of the run, its text. In the text {name},
// {detail} and {kept} stand for the report's fields, {file} for the name
// ("" when it is empty), {where} for the host path and the detail joined by
// ": ", {length} for the length of the name and {lost} for the part of it
// after the first {kept} characters.
constexpr ReportRow kReports[] = {
    // clang-format off
    {ReportKind::DialogScriptUnnamed,  Verdict::Done,           "the argument line \"{name}\" names no dialog script: its first field is empty"},
    {ReportKind::DialogScriptUnopened, Verdict::Done,           "the dialog script {file} cannot be opened: {where}"},
    {ReportKind::ResultScriptUnnamed,  Verdict::Done,           "the argument line \"{name}\" names no result script: its second field is empty"},
    {ReportKind::ResultScriptUnopened, Verdict::Done,           "the result script {file} cannot be opened: {where}"},
    {ReportKind::ListFileUnopened,     Verdict::Done,           "the list file {file} cannot be opened: {where}"},
    {ReportKind::AnswersFileUnopened,  Verdict::Done,           "the answers file {file} cannot be opened for writing: {where}"},
    {ReportKind::AnswersFileUnwritten, Verdict::Done,           "the answers file {file} was not written whole, a write failed: {where}"},
    {ReportKind::ArgLineCut,           Verdict::Done,           "the argument line \"{name}\" is {length} characters, and the module reads only the first {kept}: \"{lost}\" is cut off"},
    {ReportKind::ChainedArgLineCut,    Verdict::Done,           "the argument line \"{name}\" given with VNSLOTPLUGIN is {length} characters, and the chained module reads only the first {kept}: \"{lost}\" is cut off"},
    {ReportKind::CorvexRefused,        Verdict::Done,           "Corvex refused the command \"{name}\": {detail}"},
    {ReportKind::ChainedModuleMissing, Verdict::Failed,         "VNSLOTPLUGIN asked for a module that cannot be started: {detail}"},
    {ReportKind::NoDialogBuilt,        Verdict::NoDialog,       "no dialog was built for the argument line \"{name}\" (PLUGPROCESS returned {detail})"},
    {ReportKind::DialogNeverShown,     Verdict::NoDialog,       "a dialog was built for the argument line \"{name}\" but never shown: PLUGPROCESS returned {detail} without VNEXECDIALOG (ventarw check tells why)"},
    {ReportKind::OkUndone,             Verdict::Done,           "the OK of the dialog for the argument line \"{name}\" was undone, and the caller has the dialog back: {detail}"},
    {ReportKind::NothingWritten,       Verdict::NothingWritten, "the dialog for the argument line \"{name}\" was closed with OK, and nothing was written: no text reached an answers file and no user record changed"},
    {ReportKind::AnswersWritten,       Verdict::Done,           "the answers were written to {file}{at}"},
    // clang-format on
};

const ReportRow& row_of(ReportKind kind) {
  for (const ReportRow& row : kReports)
    if (row.kind == kind) return row;
  return kReports[0];  // every kind has its row: report_test.cpp holds them to it
}

std::string joined(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + ": " + b;
}

// The placeholders of the texts. Columns: name, what stands for it.
struct Placeholder {
  const char* key;
  std::string (*value)(const Report&);
};
constexpr Placeholder kPlaceholders[] = {
    // clang-format off
    {"name",   [](const Report& r) { return r.name; }},
    {"file",   [](const Report& r) { return r.name.empty() ? std::string("\"\"") : r.name; }},
    {"detail", [](const Report& r) { return r.detail; }},
    {"where",  [](const Report& r) { return joined(r.path, r.detail); }},
    {"kept",   [](const Report& r) { return std::to_string(r.kept); }},
    {"at",     [](const Report& r) { return r.path.empty() ? std::string() : " (" + r.path + ")"; }},
    {"length", [](const Report& r) { return std::to_string(r.name.size()); }},
    {"lost",   [](const Report& r) { return r.kept < r.name.size() ? r.name.substr(r.kept) : std::string(); }},
    // clang-format on
};

std::string field_of(std::string_view key, const Report& report) {
  for (const Placeholder& placeholder : kPlaceholders)
    if (key == placeholder.key) return placeholder.value(report);
  return "{" + std::string(key) + "}";
}

}  // namespace

Verdict verdict_of(ReportKind kind) { return row_of(kind).verdict; }

Verdict verdict_of(const std::vector<Report>& reports) {
  for (const Report& report : reports)
    if (const Verdict verdict = verdict_of(report.kind); verdict != Verdict::Done) return verdict;
  return Verdict::Done;
}

std::string report_text(const Report& report) {
  const std::string_view text = row_of(report.kind).text;
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    out += field_of(text.substr(open + 1, close - open - 1), report);
    at = close + 1;
  }
  return out;
}

}  // namespace ventarw
