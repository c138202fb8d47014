// Questionnaire: the plug-in of this module. It builds a dialog from the
// dialog script named in the slot's argument line and, when the caller closes
// it with OK, writes the answers as the result script lays them out.
//
// Where each member is defined:
//   constructor     plugin/questionnaire.cpp
//   Process         questionnaire/dialog_builder.cpp (and its commands there)
//   Dialog          questionnaire/answer_writer.cpp (commands: writer_commands.cpp,
//                   record_commands.cpp)
//   cqparse         questionnaire/line_fields.cpp
//   userinfo        variables/userinfo.cpp
//   sysinfo         variables/sysinfo.cpp
//   setuserinfo     variables/setuserinfo.cpp
#pragma once

#include "plugin/plugin.h"

#include <cstddef>
#include <cstdint>

class Questionnaire : public Plugin {
 public:
  explicit Questionnaire(LPSLOT h);
  ~Questionnaire() override = default;

  std::uint16_t Type() override { return 1; }
  std::uint16_t Process() override;
  std::uint16_t Dialog(std::uint16_t result) override;

  // Field get_field (from 1) of input_line into temp, cut to capacity
  // characters; an empty line leaves temp as it was.
  void cqparse(const char* input_line, char* temp, std::int16_t get_field, std::size_t capacity);
  // Text of a user or system variable into info (at least 256 characters);
  // a name no table holds leaves info untouched.
  void userinfo(const char* fld_t, char* info);
  void sysinfo(const char* fld_t, char* info);
  // Stores info into the user record field named fld_t.
  void setuserinfo(const char* fld_t, const char* info);
};
