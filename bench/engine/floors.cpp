// The list commands are told by their code as written; everything else of a
// line is only split. The answers are the engine's own bytes, written through
// the DOS text writer, which keeps each CR LF as it is.
#include "bench/engine/floors.h"

#include "bench/engine/field_split.h"
#include "platform/dos_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t kLineLimit = 500;
constexpr std::size_t kMostFields = 40;
constexpr std::size_t kFileName = 80;

// Columns: command code, field (from 1) naming the list file.
struct ListRow {
  const char* code;
  std::size_t file_field;
};
constexpr ListRow kDialogLists[] = {{"LB", 7}, {"LM", 7}, {"CL", 7}};
constexpr ListRow kResultLists[] = {{"LB", 3}, {"LM", 3}};

// The list file field of a list command's line, or null.
template <std::size_t N>
const FieldSpan* list_field(const ListRow (&rows)[N], const FieldSpan* fields, std::size_t count) {
  if (count == 0 || fields[0].length != 2) return nullptr;
  for (const ListRow& row : rows)
    if (std::memcmp(fields[0].text, row.code, 2) == 0)
      return count >= row.file_field ? &fields[row.file_field - 1] : nullptr;
  return nullptr;
}

void copy_name(char (&name)[kFileName + 1], const FieldSpan& field) {
  const std::size_t n = std::min(field.length, kFileName);
  std::memcpy(name, field.text, n);
  name[n] = '\0';
}

std::uint64_t read_list(const FieldSpan& field, FloorCount* count) {
  char name[kFileName + 1];
  copy_name(name, field);
  DosTextReader list;
  if (!list.open(name)) return 0;
  char item[kLineLimit];
  std::uint64_t items = 0;
  while (list.read_line(item, sizeof item)) {
    ++items;
    if (count) count->bytes_read += std::strlen(item) + 1;
  }
  if (count) ++count->list_reads;
  return items;
}

// Reads and splits one line; false at the end of the script.
bool next_line(DosTextReader& script, char (&line)[kLineLimit], FieldSpan (&fields)[kMostFields], std::size_t& n,
               FloorCount* count) {
  if (!script.read_line(line, sizeof line)) return false;
  std::size_t length = 0;
  n = split_fields(line, fields, kMostFields, length);
  if (count) {
    ++count->lines;
    count->bytes_read += length + 1;
  }
  return true;
}

// EL's count: the first digits of its field's four characters.
long el_count(const FieldSpan& field) {
  const char* p = field.text;
  const char* const end = p + std::min<std::size_t>(field.length, 4);
  while (p < end && *p == ' ') ++p;
  long n = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) n = n * 10 + (*p - '0');
  return n;
}

// Writes the plan's bytes up to its next line end, if it has one left.
bool write_line_end(DosTextWriter& out, const AnswerPlan& plan, std::size_t& at, std::size_t& next, FloorCount* count) {
  if (next == plan.line_ends.size()) return false;
  const std::size_t end = plan.line_ends[next++];
  out.write(plan.bytes.data() + at, end - at);
  if (count) {
    count->bytes_written += end - at;
    ++count->line_ends;
  }
  at = end;
  return true;
}

}  // namespace

std::uint64_t process_floor(const char* dialog_script, FloorCount* count) {
  DosTextReader script;
  if (!script.open(dialog_script)) return 0;
  char line[kLineLimit];
  FieldSpan fields[kMostFields];
  std::uint64_t sum = 0;
  while (!script.at_end()) {
    std::size_t n = 0;
    if (!next_line(script, line, fields, n, count)) break;
    sum += n;
    if (const FieldSpan* file = list_field(kDialogLists, fields, std::min(n, kMostFields)))
      sum += read_list(*file, count);
  }
  return sum;
}

bool same_input(const FloorCount& a, const FloorCount& b) {
  return a.lines == b.lines && a.bytes_read == b.bytes_read && a.list_reads == b.list_reads;
}

AnswerPlan answer_plan(std::string bytes) {
  AnswerPlan plan;
  plan.bytes = std::move(bytes);
  for (std::size_t at = plan.bytes.find("\r\n"); at != std::string::npos; at = plan.bytes.find("\r\n", at + 2))
    plan.line_ends.push_back(at + 2);
  return plan;
}

std::uint64_t dialog_floor(const char* result_script, const AnswerPlan& answers, bool el_flushes, FloorCount* count) {
  DosTextReader script;
  if (!script.open(result_script)) return 0;
  char line[kLineLimit];
  FieldSpan fields[kMostFields];
  std::size_t n = 0;
  if (!next_line(script, line, fields, n, count) || n < 3) return 0;
  char answers_name[kFileName + 1];
  copy_name(answers_name, fields[2]);
  DosTextWriter out;
  if (!out.open(answers_name, DosTextWriter::Mode::Append)) return 0;

  std::size_t at = 0, next = 0;  // the plan's bytes written, its line ends met
  std::uint64_t sum = 0;
  while (!script.at_end()) {
    if (!next_line(script, line, fields, n, count)) break;
    sum += n;
    if (const FieldSpan* file = list_field(kResultLists, fields, std::min(n, kMostFields)))
      sum += read_list(*file, count);
    if (n >= 2 && fields[0].length == 2 && std::memcmp(fields[0].text, "EL", 2) == 0)
      for (long i = el_count(fields[1]); i > 0 && write_line_end(out, answers, at, next, count); --i)
        if (el_flushes) out.flush();
  }
  out.write(answers.bytes.data() + at, answers.bytes.size() - at);
  if (count) count->bytes_written += answers.bytes.size() - at;
  out.close();
  return sum;
}
