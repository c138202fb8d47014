// One user record, its members named as the API suffixes of the field list
// (record.FIRST, record.BALANCE), and a table that describes every field for
// code that walks them by name: the Corvex engine, the store, JSON.
#pragma once

#include "emulator/core/user_fields.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ventarw {

struct UserRecord {
#define VENTARW_USER_MEMBER(api, name, kind, width, assign) VENTARW_USER_TYPE_##kind api{};
  VENTARW_USER_FIELDS(VENTARW_USER_MEMBER)
#undef VENTARW_USER_MEMBER

  bool operator==(const UserRecord&) const = default;
};

enum class UserFieldKind { Key, Text, U32, U16, Date };

// One row per field; exactly one of the member pointers is set, by kind
// (Key, U32 and Date use u32).
struct UserField {
  const char* name;        // the user variable name
  const char* assignment;  // the assignment name, "" when the field has no setter
  UserFieldKind kind;
  std::uint16_t width;  // characters of a Text field
  std::string UserRecord::*text;
  std::uint32_t UserRecord::*u32;
  std::uint16_t UserRecord::*u16;
};

#define VENTARW_USER_KIND_KEY UserFieldKind::Key
#define VENTARW_USER_KIND_TEXT UserFieldKind::Text
#define VENTARW_USER_KIND_U32 UserFieldKind::U32
#define VENTARW_USER_KIND_U16 UserFieldKind::U16
#define VENTARW_USER_KIND_DATE UserFieldKind::Date
#define VENTARW_USER_POINTERS_KEY(api) nullptr, &UserRecord::api, nullptr
#define VENTARW_USER_POINTERS_TEXT(api) &UserRecord::api, nullptr, nullptr
#define VENTARW_USER_POINTERS_U32(api) nullptr, &UserRecord::api, nullptr
#define VENTARW_USER_POINTERS_U16(api) nullptr, nullptr, &UserRecord::api
#define VENTARW_USER_POINTERS_DATE(api) nullptr, &UserRecord::api, nullptr
#define VENTARW_USER_ASSIGNMENT_ASSIGN(api) #api
#define VENTARW_USER_ASSIGNMENT_FIXED(api) ""
#define VENTARW_USER_ROW(api, name, kind, width, assign)                                  \
  UserField{name, VENTARW_USER_ASSIGNMENT_##assign(api), VENTARW_USER_KIND_##kind, width, \
            VENTARW_USER_POINTERS_##kind(api)},
inline constexpr UserField kUserFields[] = {VENTARW_USER_FIELDS(VENTARW_USER_ROW)};
#undef VENTARW_USER_ROW

// The field of a user variable name, or null.
const UserField* find_user_field(std::string_view name);
// The field of an assignment name (BALANCE, FIRST, ...), or null.
const UserField* find_assignable_field(std::string_view assignment);

// Stores text into a Text field, cut to the field's width.
void set_user_text(UserRecord& record, const UserField& field, std::string_view text);
// Cuts every text of the record to its field's width.
void fit_user_record(UserRecord& record);

}  // namespace ventarw
