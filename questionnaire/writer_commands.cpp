// The result script's writing commands: control contents, variables, literal
// texts and layout characters, written byte for byte into the answers file.
#include "questionnaire/answer_writer.h"
#include "questionnaire/command_codes.h"
#include "questionnaire/fields.h"
#include "questionnaire/list_file.h"

#include <cstring>
#include <vector>

namespace {

struct CommandRow {
  const char* code;
  AnswerWriter::Command run;
};

// Columns: command code, handler. Row order is the order of comparison.
// clang-format off
constexpr CommandRow kCommands[] = {
  {"EB", &AnswerWriter::eb},
  {"UI", &AnswerWriter::ui},
  {"SI", &AnswerWriter::si},
  {"EL", &AnswerWriter::el},
  {"FF", &AnswerWriter::ff},
  {"LT", &AnswerWriter::lt},
  {"SC", &AnswerWriter::sc},
  {"TB", &AnswerWriter::tb},
  {"DQ", &AnswerWriter::dq},
  {"CB", &AnswerWriter::cb},
  {"CL", &AnswerWriter::cl},
  {"LB", &AnswerWriter::lb},
  {"LM", &AnswerWriter::lm},
  {"RB", &AnswerWriter::rb},
  {"AV", &AnswerWriter::av},
  {"SV", &AnswerWriter::sv},
  {"CN", &AnswerWriter::cn},
};
// clang-format on

}  // namespace

AnswerWriter::Command AnswerWriter::find(const char* code) {
  for (const CommandRow& row : kCommands)
    if (std::strcmp(row.code, code) == 0) return row.run;
  return nullptr;
}

bool AnswerWriter::item(std::uint16_t& id) {
  field(2, s_.fld_n);
  const std::int16_t n = field_number(s_.fld_n);
  id = static_cast<std::uint16_t>(kAnswerIdBase + n);
  return n > 0;
}

void AnswerWriter::repeat(char c) {
  field(2, s_.fld_n);
  const std::int16_t count = field_number(s_.fld_n);
  if (out_ && count > 0) out_->put(c, static_cast<std::size_t>(count));
}

void AnswerWriter::eb() {
  std::uint16_t id;
  if (!item(id)) return;
  s_.fld_t[0] = '\0';
  q_.VnGetText(id, s_.fld_t, 16383);
  s_.fld_t[16383] = '\0';
  write(s_.fld_t);
}

void AnswerWriter::variable(void (Questionnaire::*lookup)(const char*, char*)) {
  field(2, s_.fld_t);
  s_.fld_t2[0] = '\0';
  (q_.*lookup)(s_.fld_t, s_.fld_t2);
  write(s_.fld_t2);
}

// Line ends, each flushed to the file at once.
void AnswerWriter::el() {
  field(2, s_.fld_n);
  const std::int16_t count = field_number(s_.fld_n);
  for (std::int16_t i = 0; out_ && i < count; ++i) {
    out_->put('\n');
    out_->flush();
  }
}

void AnswerWriter::lt() {
  field(2, s_.fld_t);
  write(s_.fld_t);
}

void AnswerWriter::cb() {
  std::uint16_t id;
  if (!item(id)) return;
  field(q_.VnGetCheck(id) == 1 ? 3 : 4, s_.fld_t);
  write(s_.fld_t);
}

void AnswerWriter::cl() {
  std::uint16_t id;
  if (!item(id)) return;
  s_.fld_t3[0] = '\0';
  q_.VnGetText(id, s_.fld_t3, 120);
  s_.fld_t3[120] = '\0';
  write(s_.fld_t3);
}

// The item the caller chose: the list file's lines in the list box's order.
void AnswerWriter::lb() {
  std::uint16_t id;
  if (!item(id)) return;
  const std::uint16_t sel = q_.VnGetSelected(id);
  field(3, s_.fld_t);
  ListFile list;
  if (list.load(s_.fld_t) && sel < list.size()) write(list.line(sel));
}

// Every selected item in the host's order, each followed by a comma.
void AnswerWriter::lm() {
  std::uint16_t id;
  if (!item(id)) return;
  const std::uint16_t count = q_.VnGetSelCount(id);
  std::vector<std::uint16_t> list_items(count > 101 ? count : 101);
  q_.VnGetSelList(id, list_items.data(), count);
  field(3, s_.fld_t);
  ListFile list;
  const bool opened = list.load(s_.fld_t);
  for (std::size_t k = 0; k < list_items.size() && k < q_.VnGetSelCount(id); ++k) {
    if (!opened || list_items[k] >= list.size()) continue;
    write(list.line(list_items[k]));
    write(",");
  }
}

// One text per radio button of the run n, n + 1, ...; the checked one's.
void AnswerWriter::rb() {
  std::uint16_t id;
  if (!item(id)) return;
  field(3, s_.fld_lines);
  const std::int16_t count = field_number(s_.fld_lines);
  for (std::int16_t i = 0; i < count; ++i) {
    if (q_.VnGetCheck(static_cast<std::uint16_t>(id + i)) != 1) continue;
    field(static_cast<std::int16_t>(4 + i), s_.fld_t);
    write(s_.fld_t);
  }
}

std::vector<std::string_view> result_command_codes() {
  std::vector<std::string_view> names;
  for (const auto& row : kCommands) names.emplace_back(row.code);
  return names;
}
