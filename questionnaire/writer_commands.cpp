// The result script's writing commands: control contents, variables, literal
// texts and layout characters, written byte for byte into the answers file.
#include "questionnaire/answer_writer.h"
#include "questionnaire/command_fields.h"
#include "questionnaire/line_fields.h"
#include "questionnaire/list_file.h"
#include "questionnaire/script_vocabulary.h"

#include <array>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

struct CommandRow {
  const char* code;
  AnswerWriter::Command run;
  ResultReads reads;
  std::span<const ScriptField> fields;
  int repeat_by;
  char repeats;
};

// Characters each field's buffer takes.
constexpr std::size_t kNumber = sizeof WriterStore::fld_n - 1;
constexpr std::size_t kCount = sizeof WriterStore::fld_lines - 1;
constexpr std::size_t kText = sizeof WriterStore::fld_t - 1;
constexpr std::size_t kText2 = sizeof WriterStore::fld_t2 - 1;
constexpr std::size_t kText3 = sizeof WriterStore::fld_t3 - 1;
constexpr std::size_t kModule = sizeof WriterStore::plugin_file - 1;
constexpr std::size_t kParameters = sizeof WriterStore::plugin_param - 1;

// SV's source, upper-cased: EB takes the value from an edit box.
constexpr std::string_view kEditSource[] = {"EB"};

// The fields of each command from field 2 on, in order. Columns: name, kind,
// need, characters kept (the buffer's capacity), keywords.
// clang-format off
constexpr ScriptField kItemFields[] = {
  {"item number",       FieldKind::Number,         FieldNeed::Required, kNumber},
};
constexpr ScriptField kUserFields[] = {
  {"variable name",     FieldKind::UserVariable,   FieldNeed::Expected, kText},
};
constexpr ScriptField kSystemFields[] = {
  {"variable name",     FieldKind::SystemVariable, FieldNeed::Expected, kText},
};
constexpr ScriptField kCountFields[] = {
  {"count",             FieldKind::Number,         FieldNeed::Required, kNumber},
};
constexpr ScriptField kLiteralFields[] = {
  {"text",              FieldKind::Text,           FieldNeed::Expected, kText},
};
constexpr ScriptField kCheckFields[] = {
  {"item number",       FieldKind::Number,         FieldNeed::Required, kNumber},
  {"checked text",      FieldKind::Text,           FieldNeed::Expected, kText},
  {"unchecked text",    FieldKind::Text,           FieldNeed::Expected, kText},
};
constexpr ScriptField kListFields[] = {
  {"item number",       FieldKind::Number,         FieldNeed::Required, kNumber},
  {"list file",         FieldKind::FileName,       FieldNeed::Expected, kText},
};
constexpr ScriptField kRadioFields[] = {
  {"item number",       FieldKind::Number,         FieldNeed::Required, kNumber},
  {"number of buttons", FieldKind::Number,         FieldNeed::Required, kCount},
  {"button text",       FieldKind::Text,           FieldNeed::Expected, kText},
};
constexpr ScriptField kAddFields[] = {
  {"field name",        FieldKind::EngineField,    FieldNeed::Expected, kText2},
  {"amount",            FieldKind::Amount,         FieldNeed::Expected, kText3},
};
constexpr ScriptField kStoreFields[] = {
  {"variable name",     FieldKind::Assignment,     FieldNeed::Expected, kText},
  {"source",            FieldKind::Keyword,        FieldNeed::Expected, kText2, kEditSource},
  {"value",             FieldKind::Value,          FieldNeed::Expected, kText3},
};
constexpr ScriptField kChainFields[] = {
  {"module file",       FieldKind::Module,         FieldNeed::Expected, kModule},
  {"argument line",     FieldKind::ArgumentLine,   FieldNeed::Expected, kParameters},
};
// clang-format on

// Columns: command code, handler, what it reads or does, its fields from
// field 2, the field whose count repeats the last field (0 none), the
// character a count writes. Row order is the order of comparison.
// clang-format off
constexpr CommandRow kCommands[] = {
  {"EB", &AnswerWriter::eb, ResultReads::Edit,           kItemFields,    0, 0},
  {"UI", &AnswerWriter::ui, ResultReads::UserVariable,   kUserFields,    0, 0},
  {"SI", &AnswerWriter::si, ResultReads::SystemVariable, kSystemFields,  0, 0},
  {"EL", &AnswerWriter::el, ResultReads::Repeat,         kCountFields,   0, '\n'},
  {"FF", &AnswerWriter::ff, ResultReads::Repeat,         kCountFields,   0, '\f'},
  {"LT", &AnswerWriter::lt, ResultReads::Literal,        kLiteralFields, 0, 0},
  {"SC", &AnswerWriter::sc, ResultReads::Repeat,         kCountFields,   0, ' '},
  {"TB", &AnswerWriter::tb, ResultReads::Repeat,         kCountFields,   0, '\t'},
  {"DQ", &AnswerWriter::dq, ResultReads::Repeat,         kCountFields,   0, '"'},
  {"CB", &AnswerWriter::cb, ResultReads::Check,          kCheckFields,   0, 0},
  {"CL", &AnswerWriter::cl, ResultReads::Combo,          kItemFields,    0, 0},
  {"LB", &AnswerWriter::lb, ResultReads::List,           kListFields,    0, 0},
  {"LM", &AnswerWriter::lm, ResultReads::MultiList,      kListFields,    0, 0},
  {"RB", &AnswerWriter::rb, ResultReads::Radio,          kRadioFields,   3, 0},
  {"AV", &AnswerWriter::av, ResultReads::AddValue,       kAddFields,     0, 0},
  {"SV", &AnswerWriter::sv, ResultReads::Store,          kStoreFields,   0, 0},
  {"CN", &AnswerWriter::cn, ResultReads::Chain,          kChainFields,   0, 0},
};
// clang-format on

}  // namespace

namespace {

// The command codes packed as a line's field 1 is (LineFields::key), in the
// rows' order.
constexpr auto kCommandKeys = [] {
  std::array<std::uint64_t, std::size(kCommands)> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = word_key(kCommands[i].code);
  return keys;
}();
// Every code is two capital letters: each row has a slot of its own.
constexpr auto kCommandSlots = letter_pair_rows(kCommandKeys);
static_assert([] {
  for (const std::uint64_t key : kCommandKeys)
    if (letter_pair(key) == kLetterPairs) return false;
  return true;
}());

}  // namespace

void AnswerWriter::run(std::size_t slot) {
  const std::uint8_t row = kCommandSlots[slot];
  if (row != 0) (this->*kCommands[row - 1].run)();
}

bool AnswerWriter::item(std::uint16_t& id) {
  const std::int16_t n = s_.fields.number(2, kNumber);
  id = item_id(n);
  return n > 0;
}

void AnswerWriter::repeat(char c) {
  const std::int16_t count = s_.fields.number(2, kNumber);
  if (out_ && count > 0) out_->put(c, static_cast<std::size_t>(count));
}

// A text field goes to the file from where it stands in the line: a line
// holds no line feed, so its pieces are written as the copy would be.
void AnswerWriter::write_field(std::int16_t number) {
  if (out_ == nullptr) return;
  const auto [own, stray] = s_.fields.text_of(number, kText);
  out_->write_plain(own.data(), own.size());
  out_->write_plain(stray.data(), stray.size());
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
  const std::int16_t count = s_.fields.number(2, kNumber);
  for (std::int16_t i = 0; out_ && i < count; ++i) {
    out_->put('\n');
    out_->flush();
  }
}

void AnswerWriter::lt() { write_field(2); }

void AnswerWriter::cb() {
  std::uint16_t id;
  if (!item(id)) return;
  write_field(q_.VnGetCheck(id) == 1 ? 3 : 4);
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
  if (list.load(s_.fld_t, {&sel, 1}) && sel < list.size()) write(list.line(sel));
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
  const bool opened = list.load(s_.fld_t, list_items);
  // The count is asked before every pass, as the loop's own bound; the
  // array's size only keeps a count grown meanwhile from reading past it.
  for (std::size_t k = 0; k < q_.VnGetSelCount(id) && k < list_items.size(); ++k) {
    if (!opened || list_items[k] >= list.size()) continue;
    write(list.line(list_items[k]));
    write(",");
  }
}

// One text per radio button of the run n, n + 1, ...; the checked one's.
void AnswerWriter::rb() {
  std::uint16_t id;
  if (!item(id)) return;
  const std::int16_t count = s_.fields.number(3, kCount);
  for (std::int16_t i = 0; i < count; ++i) {
    if (q_.VnGetCheck(static_cast<std::uint16_t>(id + i)) != 1) continue;
    write_field(static_cast<std::int16_t>(4 + i));
  }
}

std::vector<std::string_view> result_command_codes() {
  std::vector<std::string_view> names;
  for (const auto& row : kCommands) names.emplace_back(row.code);
  return names;
}

std::vector<ResultCommand> result_commands() {
  std::vector<ResultCommand> rows;
  for (const auto& row : kCommands) rows.push_back({row.code, row.reads, row.fields, row.repeat_by, row.repeats});
  return rows;
}
