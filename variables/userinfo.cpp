// User variables: a name of the caller's record turned into text, read from
// the host at the moment of the call. Counters are decimal, the four time
// allowances say "Unlimited" for 0, dates are month/day/year.
#include "plugin/questionnaire.h"
#include "questionnaire/date_text.h"
#include "questionnaire/script_vocabulary.h"

#include <cstring>

namespace {

// Turns a variable name into text by finding its row in one constant table and letting the row's
// kind choose the conversion. The rows hold pointers to Plugin member functions, which userinfo
// calls on its own object, so the value is fetched during the call and nothing is cached here. The
// text goes straight into the caller's buffer, and a name without a row writes nothing. The same
// table supplies the list of known names, so lookup and list cannot drift apart.
enum class UserKind { Text, Name, Number32, Number16, Allowance, Date };

using TextGetter = char* (Plugin::*)(char*, std::uint16_t);
using Getter32 = std::uint32_t (Plugin::*)();
using Getter16 = std::uint16_t (Plugin::*)();

// The kind decides which getter is called, and the table leaves the others null. A row whose kind
// does not match its filled getter would call through a null member pointer, so change the two
// together.
struct UserVariable {
  const char* name;
  UserKind kind;
  TextGetter text;  // Text: the getter, given the capacity below
  // Also used by the Name row, which has no getter of its own but passes its 60 to three getters.
  // Rows of the numeric and date kinds hold 0 and never read it.
  std::uint16_t capacity;
  Getter32 get32;  // Number32 and Date
  Getter16 get16;  // Number16 and Allowance
};

// Columns: name, kind, text getter, its capacity, 32-bit getter, 16-bit getter.
// Row order is the order of comparison.
// clang-format off
constexpr UserVariable kUserVariables[] = {
  {"ID",                UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserID,            nullptr},
  {"FIRST",             UserKind::Text,      &Plugin::VnGetUserFirst,    20, nullptr,                         nullptr},
  {"MIDDLE",            UserKind::Text,      &Plugin::VnGetUserMiddle,   20, nullptr,                         nullptr},
  {"LAST",              UserKind::Text,      &Plugin::VnGetUserLast,     20, nullptr,                         nullptr},
  {"NAME",              UserKind::Name,      nullptr,                    60, nullptr,                         nullptr},
  {"HANDLE",            UserKind::Text,      &Plugin::VnGetUserHandle,   20, nullptr,                         nullptr},
  {"TITLE",             UserKind::Text,      &Plugin::VnGetUserTitle,    10, nullptr,                         nullptr},
  {"POSITION",          UserKind::Text,      &Plugin::VnGetUserPosition, 30, nullptr,                         nullptr},
  {"COMPANY",           UserKind::Text,      &Plugin::VnGetUserCompany,  50, nullptr,                         nullptr},
  {"ADDRESS1",          UserKind::Text,      &Plugin::VnGetUserAddress1, 40, nullptr,                         nullptr},
  {"ADDRESS2",          UserKind::Text,      &Plugin::VnGetUserAddress2, 40, nullptr,                         nullptr},
  {"CITY",              UserKind::Text,      &Plugin::VnGetUserCity,     40, nullptr,                         nullptr},
  {"STATE",             UserKind::Text,      &Plugin::VnGetUserState,    3,  nullptr,                         nullptr},
  {"COUNTRY",           UserKind::Text,      &Plugin::VnGetUserCountry,  40, nullptr,                         nullptr},
  {"POSTAL",            UserKind::Text,      &Plugin::VnGetUserPostal,   10, nullptr,                         nullptr},
  {"PHONEHOME",         UserKind::Text,      &Plugin::VnGetUserPhoneHome,20, nullptr,                         nullptr},
  {"PHONEWORK",         UserKind::Text,      &Plugin::VnGetUserPhoneWork,20, nullptr,                         nullptr},
  {"PHONEFAX",          UserKind::Text,      &Plugin::VnGetUserPhoneFax, 20, nullptr,                         nullptr},
  {"PHONEBBS",          UserKind::Text,      &Plugin::VnGetUserPhoneBBS, 20, nullptr,                         nullptr},
  {"BIRTH",             UserKind::Date,      nullptr,                    0,  &Plugin::VnGetUserBirth,         nullptr},
  {"LOCALNET",          UserKind::Text,      &Plugin::VnGetUserLocalNet, 20, nullptr,                         nullptr},
  {"NETID",             UserKind::Text,      &Plugin::VnGetUserNetID,    60, nullptr,                         nullptr},
  {"USERBALANCE",       UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserBalance,       nullptr},
  {"USERREVENUE",       UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserRevenue,       nullptr},
  {"USERULBYTES",       UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserULBytes,       nullptr},
  {"USERULFILES",       UserKind::Number16,  nullptr,                    0,  nullptr,                         &Plugin::VnGetUserULFiles},
  {"USERDLBYTES",       UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserDLBytes,       nullptr},
  {"USERDLFILES",       UserKind::Number16,  nullptr,                    0,  nullptr,                         &Plugin::VnGetUserDLFiles},
  {"USERFIRSTCALL",     UserKind::Date,      nullptr,                    0,  &Plugin::VnGetUserFirstCall,     nullptr},
  {"USERLASTCALL",      UserKind::Date,      nullptr,                    0,  &Plugin::VnGetUserLastCall,      nullptr},
  {"USERTOTALCALL",     UserKind::Number16,  nullptr,                    0,  nullptr,                         &Plugin::VnGetUserTotalCall},
  {"USERDAYBYTELEFT",   UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserDayByteLeft,   nullptr},
  {"USERWEEKBYTELEFT",  UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserWeekByteLeft,  nullptr},
  {"USERMONTHBYTELEFT", UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserMonthByteLeft, nullptr},
  {"USERPERMBYTE",      UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserPermByte,      nullptr},
  {"USERDAYTIMELEFT",   UserKind::Number16,  nullptr,                    0,  nullptr,                         &Plugin::VnGetUserDayTimeLeft},
  {"USERWEEKTIMELEFT",  UserKind::Number16,  nullptr,                    0,  nullptr,                         &Plugin::VnGetUserWeekTimeLeft},
  {"USERMONTHTIMELEFT", UserKind::Number16,  nullptr,                    0,  nullptr,                         &Plugin::VnGetUserMonthTimeLeft},
  {"USERPERMTIME",      UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserPermTime,      nullptr},
  {"USEREXPIRATION",    UserKind::Date,      nullptr,                    0,  &Plugin::VnGetUserExpiration,    nullptr},
  {"USERBYTERATIO",     UserKind::Number16,  nullptr,                    0,  nullptr,                         &Plugin::VnGetUserByteRatio},
  {"USERFILERATIO",     UserKind::Number16,  nullptr,                    0,  nullptr,                         &Plugin::VnGetUserFileRatio},
  {"USERCALLBYTE",      UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserCallByte,      nullptr},
  {"USERDAYBYTE",       UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserDayByte,       nullptr},
  {"USERMONTHBYTE",     UserKind::Number32,  nullptr,                    0,  &Plugin::VnGetUserMonthByte,     nullptr},
  {"USERCALLTIME",      UserKind::Allowance, nullptr,                    0,  nullptr,                         &Plugin::VnGetUserCallTime},
  {"USERDAYTIME",       UserKind::Allowance, nullptr,                    0,  nullptr,                         &Plugin::VnGetUserDayTime},
  {"USERWEEKTIME",      UserKind::Allowance, nullptr,                    0,  nullptr,                         &Plugin::VnGetUserWeekTime},
  {"USERMONTHTIME",     UserKind::Allowance, nullptr,                    0,  nullptr,                         &Plugin::VnGetUserMonthTime},
};
// clang-format on
static_assert(std::size(kUserVariables) == 49);

// The first character is compared before the rest: most rows differ there.
const UserVariable* find_user_variable(const char* name) {
  // The match is exact and case-sensitive: USERDAYBYTE does not stop at USERDAYBYTELEFT, and "id"
  // does not find ID. The name must not be null; an empty one matches no row.
  for (const UserVariable& v : kUserVariables)
    if (v.name[0] == name[0] && std::strcmp(v.name, name) == 0) return &v;
  return nullptr;
}

}  // namespace

// No buffer size is passed, so info must have room for the longest result. That is normally NAME:
// three parts, each fetched with a capacity of 60, and two spaces.
void Questionnaire::userinfo(const char* fld_t, char* info) {
  const UserVariable* v = find_user_variable(fld_t);
  // info keeps its earlier content for an unknown name, so a caller that needs empty text must
  // clear it beforehand.
  if (v == nullptr) return;
  switch (v->kind) {
    case UserKind::Text:
      (this->*v->text)(info, v->capacity);
      break;
    // The first name is written directly into info and the other two are appended through temp.
    // Since temp is reused, the middle name must be appended before the last name is fetched. Both
    // spaces are added unconditionally, so Ann, an empty middle name and Lee give "Ann  Lee" with
    // two spaces between.
    case UserKind::Name: {
      // Starts as an empty string, so the first append finds a terminator even if the getter
      // writes nothing.
      char temp[256] = "";
      VnGetUserFirst(info, v->capacity);
      VnGetUserMiddle(temp, v->capacity);
      // strcat returns its destination, so the inner call adds the space and the outer one adds
      // the name after it.
      std::strcat(std::strcat(info, " "), temp);
      VnGetUserLast(temp, v->capacity);
      std::strcat(std::strcat(info, " "), temp);
      break;
    }
    // The unsigned value is shown as signed: 4294967295 comes out as -1. The longest text,
    // -2147483648, has 11 characters and fills the 12 bytes with its terminator.
    case UserKind::Number32:
      CutText(info, 12).signed_number(static_cast<std::int32_t>((this->*v->get32)()));
      break;
    // Stays unsigned, up to 65535. Zero prints as 0 here, which is why the time-left rows use this
    // kind and not Allowance.
    case UserKind::Number16:
      CutText(info, 12).number((this->*v->get16)());
      break;
    case UserKind::Allowance: {
      // Read once, so the test for zero and the printed number use the same value.
      const std::uint16_t minutes = (this->*v->get16)();
      if (minutes == 0)
        std::strcpy(info, "Unlimited");
      else
        CutText(info, 12).number(minutes);
      break;
    }
    // Zero gets no special treatment. write_host_date starts its three fields at zero and prints
    // what the host decodes, for example 3/7/1996, in at most 20 bytes including the terminator.
    case UserKind::Date:
      write_host_date((this->*v->get32)(), info);
      break;
  }
}

// Gives the names in table order, ID first. The views point at string literals, so they stay valid
// after the vector is gone.
std::vector<std::string_view> user_variable_names() {
  std::vector<std::string_view> names;
  for (const auto& row : kUserVariables) names.emplace_back(row.name);
  return names;
}
