// Checks that both scripts' lines share, read from the engine's own field
// rows: line length, command codes, the file's bytes, fields left off,
// numeric fields, field capacities, blanks around words, variable names and
// the files a script names.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "emulator/check/context.h"
#include "emulator/check/encoding_check.h"
#include "emulator/check/nearest.h"
#include "platform/dos_path.h"
#include "questionnaire/script_vocabulary.h"

namespace ventarw::check {

namespace {

bool contains(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Unless the row asks for exact case, only the text is upper-cased, not the keywords; such a row
// must therefore list its keywords in capitals.
bool is_keyword(const ScriptField& row, const std::string& text) {
  const std::string compared = row.exact_case ? text : upper(text);
  return std::find(row.keywords.begin(), row.keywords.end(), compared) != row.keywords.end();
}

std::string joined(std::span<const std::string_view> words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) out += (i ? ", " : "") + std::string(words[i]);
  return out;
}

}  // namespace

// Strips the space character only; tabs stay. Text of nothing but spaces gives "", and past that
// test the second search cannot fail.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

const char* article(std::string_view word) {
  return !word.empty() && std::string_view("aeiouAEIOU").find(word[0]) != std::string_view::npos ? "an" : "a";
}

const char* kind_name(ItemKind kind) {
  // Indexed by the enumerator's value, so the order must follow ItemKind, and a new kind needs its
  // name at the same position.
  constexpr const char* kNames[] = {
      "edit box", "check box", "radio button", "list box", "multiple-selection list box", "drop-down list"};
  return kNames[static_cast<int>(kind)];
}

std::string a_kind(ItemKind kind) { return std::string(article(kind_name(kind))) + " " + kind_name(kind); }

// Every finding made through the context passes here, which is why the muted flag silences a whole
// script check. The native path is worked out once for each DOS name and kept in paths_; the empty
// name of the argument line is stored with an empty path and never looked up.
void Context::report(const std::string& file, unsigned line, Severity severity, std::string message, const char* code) {
  if (muted) return;
  auto found = paths_.find(file);
  if (found == paths_.end()) found = paths_.emplace(file, file.empty() ? std::string() : shown_path(file)).first;
  findings_.push_back({file, found->second, line, severity, std::move(message), code});
}

// True means that the line holds a known code exactly as the module compares it, and the caller
// may go on to its fields. Encoding and length are looked at before the early return, so they are
// reported for empty and continued lines as well.
bool check_code(Context& context, const std::string& file, const ScriptLine& line,
                const std::vector<std::string_view>& codes) {
  check_encoding(context, file, line);
  if (line.overlong)
    context.report(file, line.number, Severity::Error,
                   "line longer than " + std::to_string(script_line_capacity()) +
                       " characters: the rest is read as a line of its own",
                   "long-line");
  // No finding is made for these: there is no command code to judge in them.
  if (line.continued || line.text.empty()) return false;
  const std::string code = line.code();
  if (contains(codes, code)) return true;
  const std::string written = line.field(1, command_code_capacity());
  // The mark itself is reported with the file's bytes.
  if (line.number == 1 && written.rfind(kByteOrderMark, 0) == 0) return false;
  const std::string trimmed = trim(code);
  // A code that matches only once trimmed gets its own finding, with the corrected spelling,
  // instead of being called unknown.
  if (contains(codes, trimmed)) {
    context.report(
        file, line.number, Severity::Error,
        "command code \"" + written + "\" has blanks around it and matches nothing; write \"" + trimmed + "\"",
        "code-blank");
    return false;
  }
  const std::string hint = nearest(trimmed, codes);
  context.report(file, line.number, Severity::Warning,
                 "unknown command code \"" + written + "\": the line is skipped" +
                     (hint.empty() ? std::string() : " (did you mean \"" + hint + "\"?)"),
                 "unknown-code");
  return false;
}

// Read raw: the module's reader drops every carriage return and so hides
// both from the lines it gives.
void check_bytes(Context& context, const std::string& file, bool code_first) {
  const int fd = dos_open(file.c_str(), O_RDONLY);
  // A file that cannot be opened yields no finding from this function.
  if (fd < 0) return;
  std::string bytes;
  char buffer[4096];
  // The loop ends at the end of the file and also on a read error; the bytes gathered up to then
  // are still checked.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  bytes = bytes.substr(0, bytes.find('\x1a'));  // the reader stops at Ctrl-Z
  if (code_first && bytes.rfind(kByteOrderMark, 0) == 0) {
    // The code runs from behind the mark to the first comma or line end. With the three mark bytes
    // followed by "AB,1", the comma is at 5, and 5 - 3 takes the two characters "AB". If there is
    // no separator, the count stays huge and substr takes the rest.
    const std::string first = bytes.substr(kByteOrderMark.size(), bytes.find_first_of(",\r\n") - kByteOrderMark.size());
    context.report(file, 1, Severity::Error,
                   "the file starts with a UTF-8 byte-order mark (bytes EF BB BF): the module reads them as part of "
                   "the first field, so its command code \"" +
                       first + "\" matches nothing; save the file without the mark",
                   "byte-order-mark");
  }
  // Lines are counted at line feeds alone, as the module ends them, so several lone carriage
  // returns can fall on the same line number.
  unsigned line = 1, lone = 0, first_line = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') ++line;
    if (bytes[i] != '\r' || (i + 1 < bytes.size() && (bytes[i + 1] == '\n' || bytes[i + 1] == '\r'))) continue;
    if (i + 1 == bytes.size()) continue;  // a last carriage return ends nothing further
    if (lone++ == 0) first_line = line;
  }
  if (lone)
    context.report(file, first_line, Severity::Error,
                   std::to_string(lone) + (lone == 1 ? " line ends" : " lines end") +
                       " with a carriage return alone: the module drops carriage returns and ends lines only at a "
                       "line feed, so the lines they end are read as one; save the file with CR LF or LF line ends",
                   "lone-cr");
}

// Rows describe the fields from 2 on, field 1 being the command code, and the last row serves all
// further fields. With three rows, field 2 takes row 0, field 4 row 2, and field 7 row 2 again.
// The caller must pass n of at least 2 and a non-empty span, since both subtractions are unsigned
// and would wrap; field_name tests for both first.
const ScriptField& field_of(std::span<const ScriptField> fields, int n) {
  const std::size_t index = static_cast<std::size_t>(n - 2);
  return fields[std::min(index, fields.size() - 1)];
}

std::string field_name(std::span<const ScriptField> fields, int n) {
  if (n <= 1 || fields.empty()) return "the command code";
  return "the " + std::string(field_of(fields, n).name) + " (field " + std::to_string(n) + ")";
}

void check_capacity(Context& context, const std::string& file, const ScriptLine& line, int field,
                    const ScriptField& row) {
  const std::string full = line.full_field(field);
  // Text that fills the capacity exactly is not cut and gives no finding. The finding's code tells
  // free text from other fields.
  if (full.size() > row.capacity)
    context.report(file, line.number, Severity::Warning,
                   "the " + std::string(row.name) + " is " + std::to_string(full.size()) +
                       " characters long and is cut to " + std::to_string(row.capacity),
                   row.kind == FieldKind::Text ? "text-cut" : "field-cut");
}

// Walks fields 2 to expected and returns what it met. Missing fields are only listed, for
// report_missing to describe in one finding; zero fields are listed and, unless quiet_zero is set,
// reported here too. Other findings about capacity, numbers and blanks are made on the way,
// whatever quiet_zero says.
FieldsRead check_fields(Context& context, const std::string& file, const ScriptLine& line,
                        std::span<const ScriptField> fields, bool positive, int expected, bool quiet_zero,
                        const std::string& keyword_missed) {
  FieldsRead read;
  read.given = line.field_count();
  read.expected = expected;
  for (int n = 2; n <= expected; ++n) {
    const ScriptField& row = field_of(fields, n);
    const bool given = n <= read.given;
    if (!given && row.need != FieldNeed::Optional) read.missing.push_back(n);
    // Numbers are judged even when the field is left off, because the extractor then repeats the
    // last field given, and the module works with that value.
    if (is_number(row.kind)) {
      // If the capacity were 3, "1200" would be kept as "120" and reported, since the two read as
      // different numbers.
      const std::string kept = line.field(n, row.capacity);
      // A cut that leaves the number as it was (blanks, letters) is no news.
      if (line.full_field(n).size() > row.capacity && number_of(line.full_field(n)) != number_of(kept))
        context.report(file, line.number, Severity::Error,
                       field_name(fields, n) + " \"" + line.full_field(n) + "\" is longer than " +
                           std::to_string(row.capacity) + " characters and reads as \"" + kept + "\"",
                       "number-too-long");
      const std::int16_t value = number_of(kept);
      // With positive set, -5 is listed along with 0; without it, -5 passes and only 0 is listed.
      // Fields that are not Required may be zero.
      if (row.need == FieldNeed::Required && (positive ? value <= 0 : value == 0)) read.zero.push_back(n);
      continue;
    }
    if (!given) continue;  // what a field left off reads as is reported once, with the others
    check_capacity(context, file, line, n, row);
    const std::string text = line.field(n, row.capacity);
    // Only a keyword spoiled by blanks is reported here. A word that matches nothing even when
    // trimmed passes without a finding from this function.
    if (row.kind == FieldKind::Keyword && !row.keywords.empty() && !is_keyword(row, text) &&
        is_keyword(row, trim(text)))
      context.report(file, line.number, Severity::Error,
                     field_name(fields, n) + " \"" + text + "\" has blanks around it and matches none of " +
                         joined(row.keywords) + (keyword_missed.empty() ? "" : ": " + keyword_missed) + "; write \"" +
                         trim(text) + "\"",
                     "field-blank");
  }
  // A second pass, so the list is complete for the caller even when nothing is reported, and these
  // findings follow those about the fields' form.
  if (!quiet_zero)
    for (int n : read.zero) {
      const std::int16_t value = number_of(line.field(n, field_of(fields, n).capacity));
      const std::string text = line.full_field(n);
      std::string why = value < 0 ? "reads as " + std::to_string(value) : "reads as 0";
      // A written "0" just "reads as 0". For "abc" the text is quoted as no number, and if the
      // line is also short of fields, the finding asks whether one was left out, since that shifts
      // a word into a number's place.
      if (!trim(text).empty() && value == 0 && (trim(text)[0] < '0' || trim(text)[0] > '9'))
        why += " (\"" + text + "\" is no number" + (read.given < expected ? "; is a field left out?)" : ")");
      context.report(file, line.number, Severity::Error, field_name(fields, n) + " " + why + ": the line does nothing",
                     "zero-field");
    }
  return read;
}

// Makes a single finding for all missing fields, however many there are. An empty name_of falls
// back to the names in the rows; a caller passes its own when those do not suit the line.
void report_missing(Context& context, const std::string& file, const ScriptLine& line, const FieldsRead& read,
                    std::span<const ScriptField> fields, Severity severity, const std::string& subject,
                    const std::string& consequence, const FieldNamer& name_of) {
  if (read.missing.empty()) return;
  const auto name = [&](int n) { return name_of ? name_of(n) : field_name(fields, n); };
  std::string names;
  for (std::size_t i = 0; i < read.missing.size(); ++i) {
    // Joins the names as a sentence does: "A", "A and B", "A, B and C".
    if (i) names += i + 1 == read.missing.size() ? " and " : ", ";
    names += name(read.missing[i]);
  }
  const bool one = read.missing.size() == 1;
  // A missing field implies that fewer than expected were given, so this position lies past the
  // end of the line and gives the last field's text, the very text that the missing ones read as.
  const std::string last = line.field(read.expected + 1);
  context.report(file, line.number, severity,
                 subject + " gives " + std::to_string(read.given) + " of the " + std::to_string(read.expected) +
                     " fields it reads: " + names + (one ? " is" : " are") + " left off and repeat" + (one ? "s" : "") +
                     " " + name(read.given) + ", \"" + last + "\"" + (consequence.empty() ? "" : ": " + consequence),
                 "missing-field");
}

// Meant for a name that has already failed to open: it says why, in words that fit inside a
// sentence. An empty native path is put down to the drive, and a name without a drive letter
// counts as being on C.
std::string unopened_reason(const std::string& dos_name) {
  const std::string native = dos_native_path(dos_name.c_str());
  if (native.empty()) {
    const bool drive = dos_name.size() >= 2 && dos_name[1] == ':';
    const std::string letter(1, drive ? dos_upper(dos_name[0]) : 'C');
    return "its drive " + letter + ": is not mapped: give --drive " + letter + "=DIR";
  }
  const int fd = ::open(native.c_str(), O_RDONLY);
  // errno is saved at once, before close() or any other call can change it.
  const int error = fd < 0 ? errno : 0;
  if (fd >= 0) ::close(fd);
  // The open can succeed although the script was not readable, as it does for a folder on Linux;
  // then there is no system error to quote.
  std::string why = error != 0 ? std::strerror(error) : "it cannot be read";
  // System messages start with a capital, so "No such file or directory" is lowered to follow the
  // colon.
  if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z') why[0] = static_cast<char>(why[0] - 'A' + 'a');
  return native + ": " + why;
}

// Returns false only for a device name, where looking for a folder or file has no point. Blanks
// and a missing drive letter are reported, yet give true, because such a name can still lead to a
// file.
bool check_file_name(Context& context, const std::string& file, const ScriptLine& line, const std::string& name,
                     const char* what) {
  const std::string quoted_name = std::string(what) + " \"" + name + "\"";
  if (name != trim(name))
    context.report(
        file, line.number, Severity::Error,
        quoted_name + " has blanks around it: they are part of the name the module opens; write \"" + trim(name) + "\"",
        "field-blank");
  switch (dos_device(name)) {
    case DosDevice::Null:
      context.report(file, line.number, Severity::Warning,
                     quoted_name + " is the null device NUL: what is written there is lost, and it reads as empty",
                     "device-name");
      return false;
    case DosDevice::Other:
      context.report(file, line.number, Severity::Warning,
                     quoted_name +
                         " names a DOS device (CON, AUX, PRN, COMn, LPTn), in any folder and with any extension: "
                         "no file can be opened",
                     "device-name");
      return false;
    case DosDevice::None:
      break;
  }
  const bool drive = name.size() >= 2 && name[1] == ':';
  if (!drive)
    context.report(file, line.number, Severity::Warning,
                   quoted_name +
                       " has no drive letter: it is taken from the host's current drive and folder (C:\\ at start), "
                       "not from the script's folder",
                   "no-drive");
  return true;
}

// Tells whether something could be written to the name: the drive must be mapped and the folder
// must exist. A file that does not exist yet is no fault. With folder set, the name itself is the
// folder to look for. The first obstacle found is the one reported.
bool check_target(Context& context, const std::string& file, const ScriptLine& line, const std::string& name,
                  bool folder, const std::string& consequence) {
  const bool drive = name.size() >= 2 && name[1] == ':';
  // Asked about the drive's root before any folder, so that an unmapped drive is not reported as a
  // missing folder.
  if (drive && dos_native_path((name.substr(0, 2) + "\\").c_str()).empty()) {
    const char letter = dos_upper(name[0]);
    context.report(file, line.number, Severity::Error,
                   "drive " + std::string(1, letter) + ": of \"" + name + "\" is not mapped (give --drive " + letter +
                       "=DIR to run, check and serve): " + consequence,
                   "unmapped-drive");
    return false;
  }
  std::string where = name;
  if (!folder) {
    const std::size_t cut = name.find_last_of("\\/");
    // The folder without its last backslash, unless that is the root's.
    const bool root = cut == 0 || (drive && cut == 2);
    where =
        cut == std::string::npos ? (drive ? name.substr(0, 2) : std::string()) : name.substr(0, root ? cut + 1 : cut);
    if (dos_is_folder(name.c_str())) {
      context.report(file, line.number, Severity::Error, "\"" + name + "\" is a folder, not a file: " + consequence,
                     "answers-folder");
      return false;
    }
  }
  // Empty for a bare file name, which goes to the host's current folder; that one is not tested.
  if (!where.empty() && !dos_is_folder(where.c_str())) {
    context.report(
        file, line.number, Severity::Error,
        "folder \"" + where + "\"" + (folder ? "" : " of \"" + name + "\"") + " does not exist: " + consequence,
        folder ? "tu-folder" : "answers-folder");
    return false;
  }
  return true;
}

// A name must match its own table exactly. Otherwise the first explanation that fits is given,
// from the most certain to a guess: blanks, case, the other table, the nearest name. A name with
// both blanks and small letters fits neither of the first two and falls through to the later ones.
void check_variable(Context& context, const std::string& file, const ScriptLine& line, const std::string& name,
                    bool system) {
  const auto own = system ? system_variable_names() : user_variable_names();
  if (contains(own, name)) return;
  const auto other = system ? user_variable_names() : system_variable_names();
  std::string message = std::string(system ? "system" : "user") + " variable \"" + name + "\" is not known";
  if (contains(own, trim(name)))
    message += ": it has blanks around it; write \"" + trim(name) + "\"";
  else if (contains(own, upper(name)))
    message += ": names are case-sensitive; write \"" + upper(name) + "\"";
  else if (contains(other, name))
    message += std::string(": it is a ") + (system ? "user variable (use UI/UD)" : "system variable (use SI/SD)");
  else if (const std::string hint = nearest(name, own); !hint.empty())
    message += " (did you mean \"" + hint + "\"?)";
  context.report(file, line.number, Severity::Error, message + "; it gives the empty text", "unknown-variable");
}

}  // namespace ventarw::check
