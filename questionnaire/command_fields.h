// The fields of every script command as the engine reads them, for tools that
// check or describe scripts: names in order, what each must hold and how many
// characters of it the engine keeps. The rows are columns of the engine's own
// command tables, and the capacities its buffers' sizes, so they cannot drift.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// What a field holds, which says how it is read.
enum class FieldKind : std::uint8_t {
  Number,          // decimal text read as atol reads it, kept to 16 bits; 0 counts as missing
  LineCount,       // a Number of lines of text: the item is that many times its height per line high
  Text,            // taken as it stands: a caption, a label, a literal to write
  Keyword,         // means something only when it is one of the field's keywords
  FileName,        // a DOS file name, opened as written
  UserVariable,    // a user variable name, compared with its exact case
  SystemVariable,  // a system variable name, compared with its exact case
  DefaultValue,    // EB: the first text itself, or a variable name, as the default kind says
  Assignment,      // SV: an assignment name
  EngineField,     // AV: the name of a field in the command engine's terms
  Amount,          // AV: a number, sent as written when it reads as positive
  Value,           // SV: a literal, or an item number when the source is EB
  Module,          // CN: a module file name
  ArgumentLine,    // CN: the argument line of the module it starts
  Ignored,         // read, never looked at
};

// Whether a line has to give the field.
enum class FieldNeed : std::uint8_t {
  Required,  // a number that must not read as 0 (in the result script: must be positive), or the line does nothing
  Expected,  // belongs on the line: left off, it reads as the text written last
  Optional,  // may be left off the end of the line, and usually is
};

struct ScriptField {
  std::string_view name;  // as messages and pages name it
  FieldKind kind;
  FieldNeed need;
  std::size_t capacity;                             // characters of it that take effect
  std::span<const std::string_view> keywords = {};  // Keyword fields: the words that mean something
  bool exact_case = false;                          // keywords compared as written, not upper-cased first
};

// What a dialog-script command makes.
enum class DialogMakes : std::uint8_t {
  Dialog,
  Button,
  Edit,
  Static,
  Shade,
  Check,
  Radio,
  List,
  MultiList,
  Combo,
  Group,
  UserText,
  SystemText,
};

struct DialogCommand {
  std::string_view code;
  DialogMakes makes;
  std::span<const ScriptField> fields;  // field 2 on, in order
  std::uint16_t per_line;               // units of height per line of text (EB: beyond one line); 0 none
};

// What a result-script command reads or does.
enum class ResultReads : std::uint8_t {
  Edit,
  UserVariable,
  SystemVariable,
  Repeat,
  Literal,
  Check,
  Combo,
  List,
  MultiList,
  Radio,
  AddValue,
  Store,
  Chain,
};

struct ResultCommand {
  std::string_view code;
  ResultReads reads;
  std::span<const ScriptField> fields;  // field 2 on; the last is given once per count when repeat_by is set
  int repeat_by;                        // the field whose count repeats the last field; 0 none
  char repeats;                         // Repeat: the character a count writes ('\n' a line end)
};

// How an output code of the result script's header opens the answers file.
enum class AnswersFile : std::uint8_t { Append, Rewrite, Numbered };

struct OutputCode {
  std::string_view code;
  AnswersFile opens;
};

// In their order of comparison.
std::vector<DialogCommand> dialog_commands();
std::vector<ResultCommand> result_commands();
std::vector<OutputCode> output_code_rows();

// Fields 1 to 3 of the result script's first line, and fields 1 and 2 of the
// slot's argument line.
std::span<const ScriptField> header_fields();
std::span<const ScriptField> argument_line_fields();

// Characters the module asks the host for when it reads the argument line.
std::size_t argument_line_capacity();
// Characters one read of a script line gives; the rest is the next line.
std::size_t script_line_capacity();
// Characters of field 1 that are compared as the command code.
std::size_t command_code_capacity();

// Number and LineCount: fields read as numbers.
constexpr bool is_number(FieldKind kind) { return kind == FieldKind::Number || kind == FieldKind::LineCount; }
