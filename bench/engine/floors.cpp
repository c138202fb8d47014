// The list commands are told by their code as written; everything else of a
// line is only split. The answers are written in slices of a text without
// line feeds, so that the bytes on disk are exactly the bytes asked for.
#include "bench/engine/floors.h"

#include "bench/engine/field_split.h"
#include "platform/dos_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
    if (std::memcmp(fields[0].text, row.code, 2) == 0) return count >= row.file_field ? &fields[row.file_field - 1] : nullptr;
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

// A text of plain characters to write the answers from.
struct Filler {
  char text[512];
  Filler() { std::memset(text, 'a', sizeof text); }
};
const Filler kFiller;

void write_bytes(DosTextWriter& out, std::uint64_t n) {
  while (n > 0) {
    const std::size_t slice = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof kFiller.text));
    out.write(kFiller.text, slice);
    n -= slice;
  }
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
    if (const FieldSpan* file = list_field(kDialogLists, fields, std::min(n, kMostFields))) sum += read_list(*file, count);
  }
  return sum;
}

std::uint64_t dialog_floor(const char* result_script, std::uint64_t answer_bytes, std::uint64_t command_lines,
                           bool el_flushes, FloorCount* count) {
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

  const std::uint64_t per_line = command_lines ? answer_bytes / command_lines : 0;
  std::uint64_t left = answer_bytes;
  std::uint64_t sum = 0;
  while (!script.at_end()) {
    if (!next_line(script, line, fields, n, count)) break;
    sum += n;
    if (const FieldSpan* file = list_field(kResultLists, fields, std::min(n, kMostFields))) sum += read_list(*file, count);
    const std::uint64_t slice = std::min(per_line, left);
    write_bytes(out, slice);
    left -= slice;
    if (el_flushes && n >= 2 && fields[0].length == 2 && std::memcmp(fields[0].text, "EL", 2) == 0)
      for (long i = std::strtol(fields[1].text, nullptr, 10); i > 0; --i) out.flush();
  }
  write_bytes(out, left);
  out.close();
  return sum;
}
