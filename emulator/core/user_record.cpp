// Lookups over the user field table and the width rule for texts.
#include "emulator/core/user_record.h"

namespace ventarw {

const UserField* find_user_field(std::string_view name) {
  for (const UserField& field : kUserFields)
    if (name == field.name) return &field;
  return nullptr;
}

const UserField* find_assignable_field(std::string_view assignment) {
  // FIXED rows hold "" as their assignment name, so an empty name would otherwise match the first
  // of them, ID.
  if (assignment.empty()) return nullptr;
  for (const UserField& field : kUserFields)
    if (assignment == field.assignment) return &field;
  return nullptr;
}

void set_user_text(UserRecord& record, const UserField& field, std::string_view text) {
  if (field.text == nullptr) return;
  // With STATE's width of 2, "Ohio" is stored as "Oh".
  record.*field.text = std::string(text.substr(0, field.width));
}

void fit_user_record(UserRecord& record) {
  // The null test comes first because rows of other kinds have no text member to read.
  for (const UserField& field : kUserFields)
    if (field.text != nullptr && (record.*field.text).size() > field.width) (record.*field.text).resize(field.width);
}

}  // namespace ventarw
