// User variable assignment: a text stored into a field of the caller's
// record, converted for number fields by the C library's decimal rule and
// kept to the setter's width.
#include "plugin/questionnaire.h"
#include "questionnaire/line_fields.h"
#include "questionnaire/script_vocabulary.h"

#include <cstring>

namespace {

// Stores a script's text into one field of the caller's record, driven by a table. setuserinfo
// looks the name up in kAssignments, and the row's SetKind decides whether the text goes to the
// setter as it stands or is first made a 32-bit or 16-bit number. The same table gives
// assignment_names its list, so a new row is at once assignable and listed. The number fields bear
// other names here than in the reading table: BALANCE is set here and read as USERBALANCE.
enum class SetKind { Text, Number32, Number16 };

using TextSetter = char* (Plugin::*)(const char*);
using Setter32 = void (Plugin::*)(std::uint32_t);
using Setter16 = void (Plugin::*)(std::uint16_t);

// One row of the table. Exactly one of the three setters is set, the one that kind calls for; the
// other two are null. A row whose kind and setter disagree would compile and then call through a
// null member pointer, so the two must be changed together.
struct Assignment {
  const char* name;
  // Follows the parameter type of the setter, not the size of the values expected: PERMTIME is
  // Number32 because its setter takes 32 bits, while DAYTIMELEFT beside it is Number16.
  SetKind kind;
  TextSetter text;
  Setter32 set32;
  Setter16 set16;
};

// Columns: name, kind, text setter, 32-bit setter, 16-bit setter.
// Row order is the order of comparison.
// clang-format off
constexpr Assignment kAssignments[] = {
  {"FIRST",         SetKind::Text,     &Plugin::VnSetUserFirst,     nullptr,                          nullptr},
  {"MIDDLE",        SetKind::Text,     &Plugin::VnSetUserMiddle,    nullptr,                          nullptr},
  {"LAST",          SetKind::Text,     &Plugin::VnSetUserLast,      nullptr,                          nullptr},
  {"HANDLE",        SetKind::Text,     &Plugin::VnSetUserHandle,    nullptr,                          nullptr},
  {"TITLE",         SetKind::Text,     &Plugin::VnSetUserTitle,     nullptr,                          nullptr},
  {"POSITION",      SetKind::Text,     &Plugin::VnSetUserPosition,  nullptr,                          nullptr},
  {"COMPANY",       SetKind::Text,     &Plugin::VnSetUserCompany,   nullptr,                          nullptr},
  {"ADDRESS1",      SetKind::Text,     &Plugin::VnSetUserAddress1,  nullptr,                          nullptr},
  {"ADDRESS2",      SetKind::Text,     &Plugin::VnSetUserAddress2,  nullptr,                          nullptr},
  {"CITY",          SetKind::Text,     &Plugin::VnSetUserCity,      nullptr,                          nullptr},
  {"STATE",         SetKind::Text,     &Plugin::VnSetUserState,     nullptr,                          nullptr},
  {"COUNTRY",       SetKind::Text,     &Plugin::VnSetUserCountry,   nullptr,                          nullptr},
  {"POSTAL",        SetKind::Text,     &Plugin::VnSetUserPostal,    nullptr,                          nullptr},
  {"PHONEHOME",     SetKind::Text,     &Plugin::VnSetUserPhoneHome, nullptr,                          nullptr},
  {"PHONEWORK",     SetKind::Text,     &Plugin::VnSetUserPhoneWork, nullptr,                          nullptr},
  {"PHONEFAX",      SetKind::Text,     &Plugin::VnSetUserPhoneFax,  nullptr,                          nullptr},
  {"PHONEBBS",      SetKind::Text,     &Plugin::VnSetUserPhoneBBS,  nullptr,                          nullptr},
  {"LOCALNET",      SetKind::Text,     &Plugin::VnSetUserLocalNet,  nullptr,                          nullptr},
  {"NETID",         SetKind::Text,     &Plugin::VnSetUserNetID,     nullptr,                          nullptr},
  {"BALANCE",       SetKind::Number32, nullptr,                     &Plugin::VnSetUserBalance,        nullptr},
  {"REVENUE",       SetKind::Number32, nullptr,                     &Plugin::VnSetUserRevenue,        nullptr},
  {"ULBYTES",       SetKind::Number32, nullptr,                     &Plugin::VnSetUserULBytes,        nullptr},
  {"ULFILES",       SetKind::Number16, nullptr,                     nullptr,                          &Plugin::VnSetUserULFiles},
  {"DLBYTES",       SetKind::Number32, nullptr,                     &Plugin::VnSetUserDLBytes,        nullptr},
  {"DLFILES",       SetKind::Number16, nullptr,                     nullptr,                          &Plugin::VnSetUserDLFiles},
  {"TOTALCALL",     SetKind::Number16, nullptr,                     nullptr,                          &Plugin::VnSetUserTotalCall},
  {"DAYBYTELEFT",   SetKind::Number32, nullptr,                     &Plugin::VnSetUserDayByteLeft,    nullptr},
  {"WEEKBYTELEFT",  SetKind::Number32, nullptr,                     &Plugin::VnSetUserWeekByteLeft,   nullptr},
  {"MONTHBYTELEFT", SetKind::Number32, nullptr,                     &Plugin::VnSetUserMonthByteLeft,  nullptr},
  {"PERMBYTE",      SetKind::Number32, nullptr,                     &Plugin::VnSetUserPermByte,       nullptr},
  {"DAYTIMELEFT",   SetKind::Number16, nullptr,                     nullptr,                          &Plugin::VnSetUserDayTimeLeft},
  {"WEEKTIMELEFT",  SetKind::Number16, nullptr,                     nullptr,                          &Plugin::VnSetUserWeekTimeLeft},
  {"MONTHTIMELEFT", SetKind::Number16, nullptr,                     nullptr,                          &Plugin::VnSetUserMonthTimeLeft},
  {"PERMTIME",      SetKind::Number32, nullptr,                     &Plugin::VnSetUserPermTime,       nullptr},
  {"BYTERATIO",     SetKind::Number16, nullptr,                     nullptr,                          &Plugin::VnSetUserByteRatio},
  {"FILERATIO",     SetKind::Number16, nullptr,                     nullptr,                          &Plugin::VnSetUserFileRatio},
  {"CALLBYTE",      SetKind::Number32, nullptr,                     &Plugin::VnSetUserCallByte,       nullptr},
  {"DAYBYTE",       SetKind::Number32, nullptr,                     &Plugin::VnSetUserDayByte,        nullptr},
  {"MONTHBYTE",     SetKind::Number32, nullptr,                     &Plugin::VnSetUserMonthByte,      nullptr},
};
// clang-format on
static_assert(std::size(kAssignments) == 39);

// Compares whole names with case: "DAYBYTE" does not stop at the DAYBYTELEFT row above it, and
// "first" finds nothing. The name must not be null, since strcmp reads it. The result points into
// the constant table, so it stays valid and is not to be freed.
const Assignment* find_assignment(const char* name) {
  for (const Assignment& a : kAssignments)
    if (std::strcmp(a.name, name) == 0) return &a;
  return nullptr;
}

}  // namespace

// The member pointers of the row are called on this object, so the setters are those it has as a
// Plugin. Nothing is returned: the caller cannot tell an unknown name from a stored value, nor
// does it see the text setter's return value.
void Questionnaire::setuserinfo(const char* fld_t, const char* info) {
  const Assignment* a = find_assignment(fld_t);
  // A name outside the table is ignored and no setter runs. That covers names that userinfo can
  // read but nobody can set here, such as ID, NAME, BIRTH and USERCALLTIME.
  if (a == nullptr) return;
  // There is no default case, so a new SetKind needs its own case here; without one its rows would
  // be found and then do nothing.
  switch (a->kind) {
    case SetKind::Text:
      (this->*a->text)(info);
      break;
    case SetKind::Number32:
      (this->*a->set32)(field_number32(info));
      break;
    // Only the low 16 bits are kept, so a number too large wraps and is not held at the maximum:
    // 65535 stays 65535, 65536 becomes 0 and 70000 becomes 4464.
    case SetKind::Number16:
      (this->*a->set16)(static_cast<std::uint16_t>(field_number32(info) & 0xFFFFu));
      break;
  }
}

// Names come in table order. The views point at string literals, so they stay valid after the
// vector is gone.
std::vector<std::string_view> assignment_names() {
  std::vector<std::string_view> names;
  for (const auto& row : kAssignments) names.emplace_back(row.name);
  return names;
}
