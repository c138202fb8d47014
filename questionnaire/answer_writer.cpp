// The answer writer: when the dialog closes with OK, runs the result script
// named second in the slot's argument line. Its header picks the answers file
// (appended, rewritten, or numbered through recnum.dat); each further line is
// one command.
#include "questionnaire/answer_writer.h"
#include "questionnaire/command_fields.h"
#include "questionnaire/line_fields.h"
#include "questionnaire/script_vocabulary.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// How a header's output code opens the answers file.
enum class Output { None, Append, Rewrite, Numbered };

struct OutputRow {
  const char* code;
  Output output;
};

// Columns: output code (upper-cased, compared exactly), how the file is opened.
constexpr OutputRow kOutputs[] = {
    {"T", Output::Append},
    {"TO", Output::Rewrite},
    {"TU", Output::Numbered},
    {"E", Output::Rewrite},
};

Output find_output(const char* code) {
  for (const OutputRow& row : kOutputs)
    if (std::strcmp(row.code, code) == 0) return row.output;
  return Output::None;
}

// Draws the next counter text from result_file\recnum.dat and opens the
// numbered answers file result_file\<ID>.<counter> for appending. The counter
// advances before the answers file is tried. It is replaced whole, never
// emptied first nor rewritten over its old digits: a counter that cannot be
// written (a full disk, a file that may not be written) keeps its value, and
// a host stopped mid-call leaves the old value or the new one, rather than
// restarting the numbers. A counter that is a link staying inside the drive
// is still rewritten in place, through the link.
bool open_numbered(Questionnaire& q, WriterStore& s, DosTextWriter& out) {
  format_cut(s.fld_t, sizeof s.fld_t, "%s\\recnum.dat", s.result_file);
  s.fld_t2[0] = '\0';
  {
    DosTextReader counter;
    if (counter.open(s.fld_t))
      counter.read_line(s.fld_t2, 20);
    else
      std::strcpy(s.fld_t2, "1");
  }
  if (field_number(s.fld_t2) > 999) std::strcpy(s.fld_t2, "0");
  {
    DosTextWriter counter;
    if (counter.open(s.fld_t, DosTextWriter::Mode::Replace)) {
      char next[8];
      std::snprintf(next, sizeof next, "%d", static_cast<std::int16_t>(field_number(s.fld_t2) + 1));
      counter.write(next);
    }
  }
  char id[256] = "";
  q.userinfo("ID", id);
  format_cut(s.temp_line, sizeof s.temp_line, "%s\\%s.%s", s.result_file, id, s.fld_t2);
  if (out.open(s.temp_line, DosTextWriter::Mode::Append)) return true;
  MessageBox(GetFocus(), s.temp_line, "Can't Open File", MB_OK);
  return false;
}

}  // namespace

std::uint16_t Questionnaire::Dialog(std::uint16_t result) {
  if (result != 1) return 2;
  auto store = std::make_unique<WriterStore>();  // zero-filled: every text starts empty
  WriterStore& s = *store;
  VnArgs(s.argline, 86);
  s.argline[86] = '\0';
  cqparse(s.argline, s.script_file, 2, sizeof s.script_file - 1);

  DosTextReader script;
  if (!script.open(s.script_file)) return 2;
  script.read_line(s.temp_line, sizeof s.temp_line);
  cqparse(s.temp_line, s.line_type, 1, sizeof s.line_type - 1);
  cqparse(s.temp_line, s.output_type, 2, sizeof s.output_type - 1);
  cqparse(s.temp_line, s.result_file, 3, sizeof s.result_file - 1);
  upper_ascii(s.output_type);

  DosTextWriter answers;
  const Output output = find_output(s.output_type);
  switch (output) {
    case Output::None:
      break;
    case Output::Append:
      if (!answers.open(s.result_file, DosTextWriter::Mode::Append)) return 2;
      break;
    case Output::Rewrite:
      if (!answers.open(s.result_file, DosTextWriter::Mode::Truncate)) return 2;
      break;
    case Output::Numbered:
      if (!open_numbered(*this, s, answers)) return 2;
      break;
  }

  // Every line is run, the last one too when no line feed ends it.
  AnswerWriter writer(*this, s, output == Output::None ? nullptr : &answers);
  while (!script.at_end()) {
    std::string_view line;
    if (!script.read_view(s.temp_line, sizeof s.temp_line, line)) break;
    s.fields.index(line, line.data() != s.temp_line);  // a view into the chunk is padded
    // Field 1 cut to line_type's capacity, upper-cased, is the code; an empty
    // line's code is the blank filling, which matches nothing.
    writer.run(s.fields.code_slot(sizeof s.line_type - 1));
  }
  return 2;
}

std::vector<std::string_view> output_codes() {
  std::vector<std::string_view> names;
  for (const auto& row : kOutputs) names.emplace_back(row.code);
  return names;
}

std::vector<OutputCode> output_code_rows() {
  std::vector<OutputCode> rows;
  for (const auto& row : kOutputs)
    rows.push_back({row.code, row.output == Output::Append    ? AnswersFile::Append
                              : row.output == Output::Rewrite ? AnswersFile::Rewrite
                                                              : AnswersFile::Numbered});
  return rows;
}

namespace {

// Columns: name, kind, need, characters kept (the buffer's capacity). The
// output code's words are the rows of kOutputs (output_code_rows).
// clang-format off
constexpr ScriptField kHeaderFields[] = {
  {"line type",    FieldKind::Ignored,  FieldNeed::Optional, sizeof WriterStore::line_type - 1},
  {"output code",  FieldKind::Keyword,  FieldNeed::Expected, sizeof WriterStore::output_type - 1},
  {"answers file", FieldKind::FileName, FieldNeed::Expected, sizeof WriterStore::result_file - 1},
};
// clang-format on

}  // namespace

std::span<const ScriptField> header_fields() { return kHeaderFields; }
