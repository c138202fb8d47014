// System variables: system settings, page times as clock texts, and today's
// date and time, either formatted here or in the host's own formats.
#include "plugin/questionnaire.h"
#include "questionnaire/date_text.h"
#include "questionnaire/script_vocabulary.h"

#include <cstring>

namespace {

enum class SysKind { Text, Clock, Age, Today, HostDate };

using TextGetter = char* (Plugin::*)(char*, std::uint16_t);
using Getter16 = std::uint16_t (Plugin::*)();
using DateFormatter = char* (Plugin::*)(std::uint32_t, char*, std::uint16_t);

struct SysVariable {
  const char* name;
  SysKind kind;
  TextGetter text;         // Text: the setting's getter
  Getter16 minutes;        // Clock: the minute count's getter
  DateFormatter format;    // HostDate: the host's formatter of now
  std::uint16_t capacity;  // passed to text getters and formatters
};

// Columns: name, kind, text getter, minute getter, date formatter, capacity.
// Row order is the order of comparison.
// clang-format off
constexpr SysVariable kSysVariables[] = {
  {"SYSTEMNAME",      SysKind::Text,     &Plugin::VnGetSysSystemName, nullptr,                   nullptr,                  80},
  {"PAGEFROM",        SysKind::Clock,    nullptr,                     &Plugin::VnGetSysPageFrom, nullptr,                  0},
  {"PAGETO",          SysKind::Clock,    nullptr,                     &Plugin::VnGetSysPageTo,   nullptr,                  0},
  {"CREDITCARD",      SysKind::Text,     &Plugin::VnGetSysCreditCard, nullptr,                   nullptr,                  200},
  {"ADULTAGE",        SysKind::Age,      nullptr,                     nullptr,                   nullptr,                  0},
  {"TIMEZONE",        SysKind::Text,     &Plugin::VnGetSysTimeZone,   nullptr,                   nullptr,                  80},
  {"TODAYSDATE",      SysKind::Today,    nullptr,                     nullptr,                   nullptr,                  0},
  {"TODAYSLONGDATE",  SysKind::HostDate, nullptr,                     nullptr,                   &Plugin::VnSysLongDate,   30},
  {"TODAYSSHORTDATE", SysKind::HostDate, nullptr,                     nullptr,                   &Plugin::VnSysShortDate,  30},
  {"TIMENOW",         SysKind::HostDate, nullptr,                     nullptr,                   &Plugin::VnSysTime,       25},
};
// clang-format on
static_assert(std::size(kSysVariables) == 10);

// The first character is compared before the rest: most rows differ there.
const SysVariable* find_sys_variable(const char* name) {
  for (const SysVariable& v : kSysVariables)
    if (v.name[0] == name[0] && std::strcmp(v.name, name) == 0) return &v;
  return nullptr;
}

// Hours, ":", two-digit minutes; hours are not limited to 23.
void write_clock(std::uint16_t v, char* info) { CutText(info, 12).number(v / 60u).text(":").number(v % 60u, 2); }

}  // namespace

void Questionnaire::sysinfo(const char* fld_t, char* info) {
  const SysVariable* v = find_sys_variable(fld_t);
  if (v == nullptr) return;
  switch (v->kind) {
    case SysKind::Text:
      (this->*v->text)(info, v->capacity);
      break;
    case SysKind::Clock:
      write_clock((this->*v->minutes)(), info);
      break;
    case SysKind::Age:
      CutText(info, 4).number(VnGetSysAdultAge());
      break;
    case SysKind::Today:
      write_host_date(VNDATETIMENOW(), info);
      break;
    case SysKind::HostDate:
      (this->*v->format)(VNDATETIMENOW(), info, v->capacity);
      break;
  }
}

std::vector<std::string_view> system_variable_names() {
  std::vector<std::string_view> names;
  for (const auto& row : kSysVariables) names.emplace_back(row.name);
  return names;
}
