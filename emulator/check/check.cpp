// The checker's entry: the questionnaire the command line names and every
// one its CN lines start, each script once; the argument line as the module
// gets it from the host; and the compiler-style line of each finding.
#include <algorithm>
#include <system_error>

#include "emulator/check/context.h"
#include "emulator/core/text_copy.h"
#include "platform/dos_path.h"

namespace ventarw::check {

namespace {

// Upper-cased, so that C:\a.dlg and C:\A.DLG count as one script in the checked sets.
std::string key(std::string name) { return upper(std::move(name)); }

}  // namespace

// Works the queue until it is empty. The script checks called here add to it for CN lines, so it
// can grow while the loop runs. Questionnaires that start each other in a circle still end: names
// once in the checked sets stay there, and a pair whose scripts are both known is dropped.
void check_pending(Context& context) {
  while (!context.pending.empty()) {
    // A copy, because pop_front destroys the queued element while context.current must stay valid
    // through both script checks.
    const ScriptPair pair = context.pending.front();
    context.pending.pop_front();
    context.current = &pair;
    // insert() marks the name and tells in one step whether it was there already. With A.DLG and
    // A.RES done, a pair of A.DLG and B.RES still goes on, since B.RES has yet to be held against
    // the items of A.DLG.
    const bool dialog_done = !context.checked_dialogs.insert(key(pair.dialog_script)).second;
    // An empty result name counts as done and, by the short circuit, never enters the set.
    const bool result_done =
        pair.result_script.empty() || !context.checked_results.insert(key(pair.result_script)).second;
    if (dialog_done && result_done) continue;
    // Pairs queued by the entry functions below have an empty origin_file, so there is no starting
    // line on which to report an unopened script.
    const bool chained = !pair.origin_file.empty();
    if (chained && !read_script(pair.dialog_script)) {
      context.report(pair.origin_file, pair.origin_line, Severity::Error,
                     "the questionnaire started here has the dialog script \"" + pair.dialog_script +
                         "\", which cannot be opened (" + unopened_reason(pair.dialog_script) +
                         "): no dialog is shown and nothing of it is written",
                     "chain-script");
      continue;
    }
    // A dialog script met before is read again, quietly, for its items.
    context.items.clear();
    // The items and this flag describe one dialog; left over from the pair before, they would be
    // applied to the wrong result script.
    context.dialog_read = false;
    context.muted = dialog_done;
    check_dialog_script(context, pair.dialog_script);
    // Lifted before the result script is checked, or its findings would be dropped along with the
    // repeated dialog's.
    context.muted = false;
    if (result_done) continue;
    if (chained && context.dialog_read && !read_script(pair.result_script)) {
      context.report(pair.origin_file, pair.origin_line, Severity::Error,
                     "the questionnaire started here has the result script \"" + pair.result_script +
                         "\", which cannot be opened (" + unopened_reason(pair.result_script) +
                         "): its answers are not written",
                     "chain-script");
      continue;
    }
    check_result_script(context, pair.result_script);
  }
  // The pointer refers to a local of the loop body and must not outlive it.
  context.current = nullptr;
}

// The buffer starts as zeros and has one byte more than the count given to the copy; the text then
// ends at the first NUL. Callers recognise a cut by the result being shorter than the argument
// line.
std::string as_module_reads(const std::string& argline) {
  std::string kept(argument_line_capacity() + 1, '\0');
  copy_text_out(kept.data(), static_cast<std::uint16_t>(kept.size() - 1), argline);
  kept.resize(std::char_traits<char>::length(kept.c_str()));
  return kept;
}

// Findings about lengths do not change what is checked: the two names are queued as given, uncut,
// whereas check_argument_line goes on with the cut ones.
std::vector<Finding> check_scripts(const std::string& dialog_script, const std::string& result_script,
                                   const Options& options) {
  std::vector<Finding> findings;
  Context context(options, findings);
  // The two names reach the module as one argument line, and each is kept
  // within its buffer.
  const std::string argline = dialog_script + "," + result_script;
  if (const std::string kept = as_module_reads(argline); kept.size() < argline.size())
    context.report("", 0, Severity::Error,
                   "the argument line run takes for these scripts, \"" + argline + "\", is " +
                       std::to_string(argline.size()) + " characters long: the module reads only its first " +
                       std::to_string(kept.size()),
                   "argline-long");
  const auto fields = argument_line_fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& name = i == 0 ? dialog_script : result_script;
    if (name.size() > fields[i].capacity)
      context.report("", 0, Severity::Error,
                     "the " + std::string(fields[i].name) + " \"" + name + "\" is longer than " +
                         std::to_string(fields[i].capacity) + " characters: the module opens \"" +
                         name.substr(0, fields[i].capacity) + "\"",
                     "field-cut");
  }
  context.pending.push_back({dialog_script, result_script, "", 0});
  check_pending(context);
  return findings;
}

std::vector<Finding> check_argument_line(const std::string& argline, const Options& options) {
  std::vector<Finding> findings;
  Context context(options, findings);
  const std::string kept = as_module_reads(argline);
  if (kept.size() < argline.size())
    context.report("", 0, Severity::Error,
                   "the argument line is " + std::to_string(argline.size()) +
                       " characters long: the module reads only its first " + std::to_string(kept.size()) + ", \"" +
                       kept + "\"",
                   "argline-long");
  // The argument line is split by the same extractor as a script line. Its fields count from 1 and
  // the capacity rows from 0, hence the n - 1 below.
  ScriptLine line;
  line.text = kept;
  const auto fields = argument_line_fields();
  for (int n = 1; n <= 2; ++n) {
    const ScriptField& row = fields[static_cast<std::size_t>(n - 1)];
    if (line.full_field(n).size() > row.capacity)
      context.report("", 0, Severity::Error,
                     "the " + std::string(row.name) + " \"" + line.full_field(n) + "\" is longer than " +
                         std::to_string(row.capacity) + " characters: the module opens \"" +
                         line.field(n, row.capacity) + "\"",
                     "field-cut");
  }
  ScriptPair pair{line.field(1, fields[0].capacity), line.field(2, fields[1].capacity), "", 0};
  // With a single field, asking for field 2 gives field 1 again, so the pair holds the dialog's
  // name twice. Clearing the second keeps check_pending from checking the dialog as a result
  // script.
  if (line.field_count() < 2) {
    context.report("", 0, Severity::Error,
                   "the argument line \"" + kept + "\" names no result script: the module takes \"" +
                       pair.dialog_script + "\" as its result script too",
                   "no-result");
    pair.result_script.clear();
  }
  context.pending.push_back(pair);
  check_pending(context);
  return findings;
}

std::vector<Finding> check_script(const std::string& script, ScriptKind kind, const Options& options) {
  std::vector<Finding> findings;
  Context context(options, findings);
  const ScriptField& row = argument_line_fields()[kind == ScriptKind::Dialog ? 0 : 1];
  if (script.size() > row.capacity)
    context.report("", 0, Severity::Error,
                   "the " + std::string(row.name) + " \"" + script + "\" is longer than " +
                       std::to_string(row.capacity) + " characters: the module opens \"" +
                       script.substr(0, row.capacity) + "\"",
                   "field-cut");
  if (kind == ScriptKind::Dialog) {
    // Marked before the check, so that a CN line starting this same script again finds it done.
    context.checked_dialogs.insert(key(script));
    check_dialog_script(context, script);
  } else {
    // No dialog is known: items are not held against one.
    context.checked_results.insert(key(script));
    check_result_script(context, script);
  }
  // Nothing was queued here directly; what is pending now comes from the script's CN lines.
  check_pending(context);
  return findings;
}

// The content decides before the name does: a readable script whose first non-empty line is a
// result header is a Result even if it is called X.DLG. The extension counts when the script
// cannot be read or that line matches neither table.
std::optional<ScriptKind> script_kind_of(const std::string& script) {
  if (const auto lines = read_script(script)) {
    const auto first = std::find_if(lines->begin(), lines->end(), [](const ScriptLine& l) { return !l.text.empty(); });
    if (first != lines->end()) {
      const auto outputs = output_code_rows();
      const std::string output = upper(trim(first->field(2, header_fields()[1].capacity)));
      if (std::any_of(outputs.begin(), outputs.end(), [&](const OutputCode& o) { return o.code == output; }))
        return ScriptKind::Result;
      const auto commands = dialog_commands();
      const std::string code = first->code();
      if (std::any_of(commands.begin(), commands.end(), [&](const DialogCommand& c) { return c.code == code; }))
        return ScriptKind::Dialog;
    }
  }
  const std::string name = upper(script);
  if (name.ends_with(".DLG")) return ScriptKind::Dialog;
  if (name.ends_with(".RES")) return ScriptKind::Result;
  return std::nullopt;
}

std::string shown_path(const std::string& dos_name) {
  const std::string native = dos_native_path(dos_name.c_str());
  if (native.empty() || native == "/dev/null") return "";
  // Resolves "." and ".." by text alone, without touching the disk, so that the comparison with
  // the current folder works on plain components.
  const std::filesystem::path path = std::filesystem::path(native).lexically_normal();
  if (path.is_relative()) return path.string();
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  if (error) return path.string();
  const std::filesystem::path relative = path.lexically_relative(here);
  // An empty result means no relative form exists, and a leading ".." means the file lies outside.
  // From /work, /work/examples/a.dlg becomes examples/a.dlg, while /home/a.dlg stays absolute.
  if (relative.empty() || *relative.begin() == "..") return path.string();
  return relative.string();
}

std::string located(const std::string& dos_name, const std::string& path, unsigned line, const std::string& rest) {
  std::string out = dos_name.empty() ? "argument line" : path.empty() ? dos_name : path;
  out += line != 0 ? ":" + std::to_string(line) + ": " : ": ";
  out += rest;
  // The DOS name is added only where the path has taken its place in front; otherwise it would
  // appear twice.
  if (!dos_name.empty() && !path.empty()) out += " (" + dos_name + ")";
  return out;
}

std::string format_finding(const Finding& f) {
  const char* severity = f.severity == Severity::Error ? "error: " : "warning: ";
  // The code goes into the rest of the line, so the DOS name that located() appends comes last:
  // "examples/a.dlg:12: error: ... [zero-field] (C:\A.DLG)".
  return located(f.file, f.path, f.line, severity + f.message + " [" + f.code + "]");
}

// Warnings alone, or an empty list, give false.
bool has_errors(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.severity == Severity::Error; });
}

}  // namespace ventarw::check
