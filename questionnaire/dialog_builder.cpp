// The dialog builder: reads the dialog script named first in the slot's
// argument line and turns each line into the host's dialog calls, then has
// the host show the dialog. Items with item number n get the id 1000 + n.
#include "platform/dos_text.h"
#include "plugin/questionnaire.h"
#include "questionnaire/answer_writer.h"
#include "questionnaire/command_fields.h"
#include "questionnaire/item_id.h"
#include "questionnaire/line_fields.h"
#include "questionnaire/script_vocabulary.h"

#include <array>
#include <cstring>
#include <iterator>
#include <memory>

namespace {

constexpr std::uint16_t kStaticId = 0xFFFF;  // -1
constexpr std::uint16_t kGroupId = 0xFC18;   // -1000

// Window styles of the items the builder creates.
constexpr std::uint32_t kEditStyle = 0x50811044;
constexpr std::uint32_t kButtonStyle = 0x50010001;
constexpr std::uint32_t kLeftStyle = 0x50000000;
constexpr std::uint32_t kCentredStyle = 0x50000001;
constexpr std::uint32_t kRightStyle = 0x50000002;
constexpr std::uint32_t kShadeStyle = 0x50008000;
constexpr std::uint32_t kCheckStyle = 0x50010003;
constexpr std::uint32_t kRadioStyle = 0x50010009;
constexpr std::uint32_t kListStyle = 0x50A10003;
constexpr std::uint32_t kMultiListStyle = 0x50A1000B;
constexpr std::uint32_t kDropDownStyle = 0x50210003;
constexpr std::uint32_t kGroupStyle = 0x50020000;

constexpr std::size_t kLineLimit = 500;   // the line reader's limit: 499 characters
constexpr std::size_t kStaticText = 237;  // static texts are cut to this many characters

// A numeric field's value, read from the line where it stands: the text
// the field's 4-character buffer would hold is converted without a copy.
struct NumberField {
  static constexpr std::size_t kCapacity = 4;
  std::uint16_t value;
};

// Working storage of one run; the array sizes are the capacities plus the zero.
struct BuilderStore {
  char argline[86 + 1];
  char script_file[80 + 1];
  char temp_line[kLineLimit];
  char line_type[10 + 1];
  NumberField fld_n, fld_x, fld_y, fld_w, fld_h, fld_l, fld_lines;
  char fld_t[500 + 1];
  char fld_t2[500 + 1];
  LineFields fields;  // the current line's fields, found once per line
};

class Builder {
 public:
  Builder(Questionnaire& q, BuilderStore& s) : q_(q), s_(s) {}

  // Each command gets its table row; false ends the run (a DS line with a 0).
  using Command = bool (Builder::*)(std::uint32_t style, std::uint16_t per_line);

  bool ds(std::uint32_t, std::uint16_t);
  bool bs(std::uint32_t style, std::uint16_t);
  bool eb(std::uint32_t style, std::uint16_t);
  bool text(std::uint32_t style, std::uint16_t per_line);
  bool sb(std::uint32_t style, std::uint16_t);
  bool cb(std::uint32_t style, std::uint16_t per_line) { return button(&Plugin::VnItemBorCheck, style, per_line); }
  bool rb(std::uint32_t style, std::uint16_t per_line) { return button(&Plugin::VnItemBorRadio, style, per_line); }
  bool lb(std::uint32_t style, std::uint16_t) { return list(&Plugin::VnItemListBox, false, style); }
  bool cl(std::uint32_t style, std::uint16_t) { return list(&Plugin::VnItemComboBox, true, style); }
  bool group(std::uint32_t style, std::uint16_t);
  bool ui(std::uint32_t style, std::uint16_t height) { return variable(&Questionnaire::userinfo, style, height); }
  bool si(std::uint32_t style, std::uint16_t height) { return variable(&Questionnaire::sysinfo, style, height); }

 private:
  template <std::size_t N>
  void field(std::int16_t number, char (&buffer)[N]) {
    s_.fields.copy(number, buffer, N - 1);
  }
  void field(std::int16_t number, NumberField& f) {
    f.value = static_cast<std::uint16_t>(s_.fields.number(number, NumberField::kCapacity));
  }
  // Whether field `number`, cut to the buffer's capacity and upper-cased
  // when `upper`, is `word`: a keyword compared where it stands.
  bool field_is(std::int16_t number, std::size_t capacity, std::string_view word, bool upper) const {
    return s_.fields.key(number, capacity, upper) == word_key(word);
  }
  static std::uint16_t num(const NumberField& f) { return f.value; }
  std::uint16_t id() const { return item_id(num(s_.fld_n)); }
  using TextItem = void (Plugin::*)(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                                    std::uint32_t, const char*);
  using BoxItem = void (Plugin::*)(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t,
                                   std::uint32_t);
  using Lookup = void (Questionnaire::*)(const char*, char*);
  bool button(TextItem create, std::uint32_t style, std::uint16_t per_line);
  bool list(BoxItem create, bool combo, std::uint32_t style);
  bool variable(Lookup lookup, std::uint32_t style, std::uint16_t height);
  void fill_list(bool combo, std::uint16_t item);

  Questionnaire& q_;
  BuilderStore& s_;
};

struct CommandRow {
  const char* code;
  Builder::Command run;
  std::uint32_t style;
  std::uint16_t per_line;  // height per line of text, where the command has one
  DialogMakes makes;
  std::span<const ScriptField> fields;
};

// Characters each field's buffer takes.
constexpr std::size_t kNumber = NumberField::kCapacity;
constexpr std::size_t kText = sizeof BuilderStore::fld_t - 1;
constexpr std::size_t kText2 = sizeof BuilderStore::fld_t2 - 1;

// The words the builder compares a field with: BS's kind as written, EB's
// default kind and the DEFAULT mark of CB and RB upper-cased.
constexpr std::string_view kButtonKinds[] = {"OK", "CANCEL"};
constexpr std::string_view kDefaultKinds[] = {"TD", "UD", "SD"};
constexpr std::string_view kDefaultMark[] = {"DEFAULT"};

// The fields of each command from field 2 on, in order. Columns: name, kind,
// need, characters kept (the buffer's capacity; a static text is cut to
// kStaticText), keywords, keywords compared as written.
// clang-format off
constexpr ScriptField kDsFields[] = {
  {"item number",   FieldKind::Number,         FieldNeed::Required, kNumber},
  {"x",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"y",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"width",         FieldKind::Number,         FieldNeed::Required, kNumber},
  {"height",        FieldKind::Number,         FieldNeed::Required, kNumber},
  {"title",         FieldKind::Text,           FieldNeed::Expected, kText},
};
constexpr ScriptField kBsFields[] = {
  {"x",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"y",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"button kind",   FieldKind::Keyword,        FieldNeed::Expected, kText,       kButtonKinds, true},
  {"button text",   FieldKind::Text,           FieldNeed::Expected, kText2},
};
constexpr ScriptField kEbFields[] = {
  {"item number",   FieldKind::Number,         FieldNeed::Required, kNumber},
  {"x",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"y",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"width",         FieldKind::Number,         FieldNeed::Required, kNumber},
  {"text limit",    FieldKind::Number,         FieldNeed::Required, kNumber},
  {"line count",    FieldKind::LineCount,      FieldNeed::Required, kNumber},
  {"default kind",  FieldKind::Keyword,        FieldNeed::Optional, kText,       kDefaultKinds},
  {"default",       FieldKind::DefaultValue,   FieldNeed::Optional, kText},
};
constexpr ScriptField kTextFields[] = {
  {"x",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"y",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"width",         FieldKind::Number,         FieldNeed::Required, kNumber},
  {"line count",    FieldKind::LineCount,      FieldNeed::Required, kNumber},
  {"text",          FieldKind::Text,           FieldNeed::Expected, kStaticText},
};
constexpr ScriptField kSbFields[] = {
  {"x",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"y",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"width",         FieldKind::Number,         FieldNeed::Required, kNumber},
  {"height",        FieldKind::Number,         FieldNeed::Required, kNumber},
};
constexpr ScriptField kButtonFields[] = {
  {"item number",   FieldKind::Number,         FieldNeed::Required, kNumber},
  {"x",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"y",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"width",         FieldKind::Number,         FieldNeed::Required, kNumber},
  {"line count",    FieldKind::LineCount,      FieldNeed::Required, kNumber},
  {"label",         FieldKind::Text,           FieldNeed::Expected, kText},
  {"DEFAULT mark",  FieldKind::Keyword,        FieldNeed::Optional, kText2,      kDefaultMark},
};
constexpr ScriptField kListFields[] = {
  {"item number",   FieldKind::Number,         FieldNeed::Required, kNumber},
  {"x",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"y",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"width",         FieldKind::Number,         FieldNeed::Required, kNumber},
  {"height",        FieldKind::Number,         FieldNeed::Required, kNumber},
  {"list file",     FieldKind::FileName,       FieldNeed::Expected, kText},
};
constexpr ScriptField kUiFields[] = {
  {"x",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"y",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"width",         FieldKind::Number,         FieldNeed::Required, kNumber},
  {"variable name", FieldKind::UserVariable,   FieldNeed::Expected, kText},
};
constexpr ScriptField kSiFields[] = {
  {"x",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"y",             FieldKind::Number,         FieldNeed::Required, kNumber},
  {"width",         FieldKind::Number,         FieldNeed::Required, kNumber},
  {"variable name", FieldKind::SystemVariable, FieldNeed::Expected, kText},
};
// clang-format on

// Columns: command code, handler, window style, height per line of text (for
// UI and SI the item's height; for EB the height per line of a box of more
// than one line, one line being 13), what it makes, its fields from field 2.
// Row order is the order of comparison.
// clang-format off
constexpr CommandRow kCommands[] = {
  {"DS", &Builder::ds,       0,               0,  DialogMakes::Dialog,     kDsFields},
  {"BS", &Builder::bs,       kButtonStyle,    0,  DialogMakes::Button,     kBsFields},
  {"EB", &Builder::eb,       kEditStyle,      11, DialogMakes::Edit,       kEbFields},
  {"LT", &Builder::text,     kLeftStyle,      10, DialogMakes::Static,     kTextFields},
  {"CT", &Builder::text,     kCentredStyle,   9,  DialogMakes::Static,     kTextFields},
  {"RT", &Builder::text,     kRightStyle,     9,  DialogMakes::Static,     kTextFields},
  {"SB", &Builder::sb,       kShadeStyle,     0,  DialogMakes::Shade,      kSbFields},
  {"CB", &Builder::cb,       kCheckStyle,     8,  DialogMakes::Check,      kButtonFields},
  {"LB", &Builder::lb,       kListStyle,      0,  DialogMakes::List,       kListFields},
  {"LM", &Builder::lb,       kMultiListStyle, 0,  DialogMakes::MultiList,  kListFields},
  {"CL", &Builder::cl,       kDropDownStyle,  0,  DialogMakes::Combo,      kListFields},
  {"GS", &Builder::group,    kGroupStyle,     0,  DialogMakes::Group,      {}},
  {"GE", &Builder::group,    kGroupStyle,     0,  DialogMakes::Group,      {}},
  {"RB", &Builder::rb,       kRadioStyle,     8,  DialogMakes::Radio,      kButtonFields},
  {"UI", &Builder::ui,       kLeftStyle,      9,  DialogMakes::UserText,   kUiFields},
  {"SI", &Builder::si,       kLeftStyle,      9,  DialogMakes::SystemText, kSiFields},
};
// clang-format on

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

// The row of a code's slot (letter_pair); null for none.
const CommandRow* find_command(std::size_t slot) {
  const std::uint8_t row = kCommandSlots[slot];
  return row != 0 ? &kCommands[row - 1] : nullptr;
}

bool Builder::ds(std::uint32_t, std::uint16_t) {
  field(2, s_.fld_n), field(3, s_.fld_x), field(4, s_.fld_y), field(5, s_.fld_w), field(6, s_.fld_h);
  field(7, s_.fld_t);
  if (!num(s_.fld_n) || !num(s_.fld_x) || !num(s_.fld_y) || !num(s_.fld_w) || !num(s_.fld_h)) return false;
  q_.VnNewDialog(s_.fld_t, num(s_.fld_x), num(s_.fld_y), num(s_.fld_w), num(s_.fld_h));
  return true;
}

bool Builder::bs(std::uint32_t style, std::uint16_t) {
  field(2, s_.fld_x), field(3, s_.fld_y), field(5, s_.fld_t2);
  if (!num(s_.fld_x) || !num(s_.fld_y)) return true;
  // The kind is compared as written: a lower-case "ok" creates nothing.
  std::uint16_t button_id = 0;
  if (field_is(4, kText, "OK", false)) button_id = 1;
  if (field_is(4, kText, "CANCEL", false)) button_id = 2;
  if (button_id) q_.VnItemButton(button_id, num(s_.fld_x), num(s_.fld_y), 40, 15, style, s_.fld_t2);
  return true;
}

bool Builder::eb(std::uint32_t style, std::uint16_t) {
  field(2, s_.fld_n), field(3, s_.fld_x), field(4, s_.fld_y), field(5, s_.fld_w), field(6, s_.fld_l);
  field(7, s_.fld_lines);
  if (!num(s_.fld_n) || !num(s_.fld_x) || !num(s_.fld_y) || !num(s_.fld_w) || !num(s_.fld_l) || !num(s_.fld_lines))
    return true;
  const std::uint16_t lines = num(s_.fld_lines);
  const auto height = static_cast<std::uint16_t>(lines == 1 ? 13 : lines * 11);
  q_.VnItemEdit(id(), num(s_.fld_x), num(s_.fld_y), num(s_.fld_w), height, style);
  q_.VnLimitText(id(), num(s_.fld_l));
  // The default kind in field 8 is compared upper-cased, packed once for
  // the three words.
  const std::uint64_t kind = s_.fields.key(8, kText, true);
  if (kind == word_key("TD")) {
    field(9, s_.fld_t);
    q_.VnSetString(id(), s_.fld_t);
  } else if (const bool user = kind == word_key("UD"); user || kind == word_key("SD")) {
    field(9, s_.fld_t);
    s_.fld_t2[0] = '\0';
    user ? q_.userinfo(s_.fld_t, s_.fld_t2) : q_.sysinfo(s_.fld_t, s_.fld_t2);
    q_.VnSetString(id(), s_.fld_t2);
  }
  return true;
}

bool Builder::text(std::uint32_t style, std::uint16_t per_line) {
  field(2, s_.fld_x), field(3, s_.fld_y), field(4, s_.fld_w), field(5, s_.fld_lines);
  if (!num(s_.fld_x) || !num(s_.fld_y) || !num(s_.fld_w) || !num(s_.fld_lines)) return true;
  s_.fields.copy(6, s_.fld_t, kStaticText);  // the text as fld_t holds it, cut to kStaticText
  const auto height = static_cast<std::uint16_t>(num(s_.fld_lines) * per_line);
  q_.VnItemStatic(kStaticId, num(s_.fld_x), num(s_.fld_y), num(s_.fld_w), height, style, s_.fld_t);
  return true;
}

bool Builder::sb(std::uint32_t style, std::uint16_t) {
  field(2, s_.fld_x), field(3, s_.fld_y), field(4, s_.fld_w), field(5, s_.fld_l);
  if (!num(s_.fld_x) || !num(s_.fld_y) || !num(s_.fld_w) || !num(s_.fld_l)) return true;
  q_.VnItemStatic(kStaticId, num(s_.fld_x), num(s_.fld_y), num(s_.fld_w), num(s_.fld_l), kLeftStyle, "");
  q_.VnItemBorShade(kStaticId, num(s_.fld_x), num(s_.fld_y), num(s_.fld_w), num(s_.fld_l), style, "");
  return true;
}

bool Builder::button(TextItem create, std::uint32_t style, std::uint16_t per_line) {
  field(2, s_.fld_n), field(3, s_.fld_x), field(4, s_.fld_y), field(5, s_.fld_w), field(6, s_.fld_lines);
  field(7, s_.fld_t);
  if (!num(s_.fld_n) || !num(s_.fld_x) || !num(s_.fld_y) || !num(s_.fld_w) || !num(s_.fld_lines)) return true;
  const auto height = static_cast<std::uint16_t>(num(s_.fld_lines) * per_line);
  (q_.*create)(id(), num(s_.fld_x), num(s_.fld_y), num(s_.fld_w), height, style, s_.fld_t);
  if (field_is(8, kText2, "DEFAULT", true)) q_.VnSetCheck(id());
  return true;
}

bool Builder::list(BoxItem create, bool combo, std::uint32_t style) {
  field(2, s_.fld_n), field(3, s_.fld_x), field(4, s_.fld_y), field(5, s_.fld_w), field(6, s_.fld_h);
  field(7, s_.fld_t);
  if (!num(s_.fld_n) || !num(s_.fld_x) || !num(s_.fld_y) || !num(s_.fld_w) || !num(s_.fld_h)) return true;
  (q_.*create)(id(), num(s_.fld_x), num(s_.fld_y), num(s_.fld_w), num(s_.fld_h), style);
  fill_list(combo, id());
  if (!combo) q_.VnLbSelect(id(), 2);
  return true;
}

// The list file's lines become the items, in file order; the file name in
// fld_t is no longer needed once the file is open. Each line is handed on
// from where the reader holds it; fld_t ends holding the last line, as
// reading every line into it would leave it.
void Builder::fill_list(bool combo, std::uint16_t item) {
  DosTextReader lfile;
  if (!lfile.open(s_.fld_t)) return;
  const char* last = nullptr;
  while (const char* text = lfile.read_terminated(s_.fld_t, kLineLimit)) {
    if (combo)
      q_.VnCbAddString(item, text);
    else
      q_.VnLbAddString(item, text);
    last = text;
  }
  if (last != nullptr && last != s_.fld_t) std::memcpy(s_.fld_t, last, std::strlen(last) + 1);
}

bool Builder::group(std::uint32_t style, std::uint16_t) {
  q_.VnItemStatic(kGroupId, 0, 0, 1, 1, style, "");
  return true;
}

// UI and SI: a variable's text at the time the dialog is built, 9 high.
bool Builder::variable(Lookup lookup, std::uint32_t style, std::uint16_t height) {
  field(2, s_.fld_x), field(3, s_.fld_y), field(4, s_.fld_l), field(5, s_.fld_t);
  if (!num(s_.fld_x) || !num(s_.fld_y) || !num(s_.fld_l)) return true;
  s_.fld_t2[0] = '\0';
  (q_.*lookup)(s_.fld_t, s_.fld_t2);
  q_.VnItemStatic(kStaticId, num(s_.fld_x), num(s_.fld_y), num(s_.fld_l), height, style, s_.fld_t2);
  return true;
}

}  // namespace

std::uint16_t Questionnaire::Process() {
  auto store = std::make_unique<BuilderStore>();  // zero-filled: every text starts empty
  BuilderStore& s = *store;
  VnArgs(s.argline, 86);
  s.argline[86] = '\0';
  cqparse(s.argline, s.script_file, 1, sizeof s.script_file - 1);

  DosTextReader script;
  if (!script.open(s.script_file)) return 2;
  Builder builder(*this, s);
  while (!script.at_end()) {
    // A read that finds the end gives no line, as an empty line gives no
    // command: the blank code matches nothing.
    std::string_view line;
    if (!script.read_view(s.temp_line, sizeof s.temp_line, line)) line = {};
    s.fields.index(line, line.data() != s.temp_line);  // a view into the chunk is padded
    // Field 1 cut to line_type's capacity, upper-cased, is the code.
    const CommandRow* row = find_command(s.fields.code_slot(sizeof s.line_type - 1));
    if (row && !(builder.*row->run)(row->style, row->per_line)) return 2;
  }
  script.close();
  VnExecDialog();
  return 0;
}

std::vector<std::string_view> dialog_command_codes() {
  std::vector<std::string_view> names;
  for (const auto& row : kCommands) names.emplace_back(row.code);
  return names;
}

std::vector<DialogCommand> dialog_commands() {
  std::vector<DialogCommand> rows;
  for (const auto& row : kCommands) rows.push_back({row.code, row.makes, row.fields, row.per_line});
  return rows;
}

namespace {

// Columns: name, kind, need, characters kept.
constexpr ScriptField kArgumentLineFields[] = {
    {"dialog script", FieldKind::FileName, FieldNeed::Expected, sizeof BuilderStore::script_file - 1},
    {"result script", FieldKind::FileName, FieldNeed::Expected, sizeof WriterStore::script_file - 1},
};

}  // namespace

std::span<const ScriptField> argument_line_fields() { return kArgumentLineFields; }
std::size_t argument_line_capacity() { return sizeof BuilderStore::argline - 1; }
std::size_t script_line_capacity() { return kLineLimit - 1; }
std::size_t command_code_capacity() { return sizeof BuilderStore::line_type - 1; }
