// The answer writer's working storage and command runner, shared by the
// writing commands and the record commands (AV, SV, CN) of the result script.
#pragma once

#include "platform/dos_text.h"
#include "plugin/questionnaire.h"
#include "questionnaire/item_id.h"
#include "questionnaire/line_fields.h"

#include <cstddef>
#include <cstdint>

// Working storage of one call; each array holds its capacity and the zero.
struct WriterStore {
  char argline[86 + 1];
  char script_file[80 + 1];
  char temp_line[499 + 1];
  char line_type[10 + 1];
  char output_type[10 + 1];
  char result_file[80 + 1];
  char fld_n[4 + 1];
  char fld_lines[4 + 1];
  char fld_t[16383 + 1];
  char fld_t2[16383 + 1];
  char fld_t3[180 + 1];
  char plugin_file[12 + 1];
  char plugin_param[180 + 1];
  LineFields fields;  // the current line's fields, found once per line
};

class AnswerWriter {
 public:
  // out is null when the header selects no answers file: writes then vanish.
  AnswerWriter(Questionnaire& q, WriterStore& s, DosTextWriter* out) : q_(q), s_(s), out_(out) {}

  using Command = void (AnswerWriter::*)();
  // Runs the command of a line, found by the slot of its field 1
  // (LineFields::code_slot); a line of no command does nothing.
  void run(std::size_t slot);

  // writing commands
  void eb();
  void ui() { variable(&Questionnaire::userinfo); }
  void si() { variable(&Questionnaire::sysinfo); }
  void el();
  void ff() { repeat('\f'); }
  void lt();
  void sc() { repeat(' '); }
  void tb() { repeat('\t'); }
  void dq() { repeat('"'); }
  void cb();
  void cl();
  void lb();
  void lm();
  void rb();
  // record commands
  void av();
  void sv();
  void cn();

 private:
  template <std::size_t N>
  void field(std::int16_t number, char (&buffer)[N]) {
    s_.fields.copy(number, buffer, N - 1);
  }
  // The item number in field 2 as a control id; false when it is not positive.
  bool item(std::uint16_t& id);
  void variable(void (Questionnaire::*lookup)(const char*, char*));
  void repeat(char c);
  void write(const char* text) {
    if (out_) out_->write(text);
  }
  // Writes field `number` as its text buffer (fld_t) would hold it.
  void write_field(std::int16_t number);

  Questionnaire& q_;
  WriterStore& s_;
  DosTextWriter* out_;
};
