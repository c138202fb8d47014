// Picture formatting of dates and times: one table row per picture token.
#include "emulator/core/date_picture.h"

#include <cstdio>

namespace ventarw {

namespace {

// A picture string is read left to right and turned into text for one DateTime. Quoted stretches
// are copied through quoted_text, and each run of one repeated character is looked up in the token
// table, whose row writes the matching part of the date or time. unquoted_picture uses the same
// quote reader, so it agrees with the formatter on where quoted text ends, and is_picture_letter
// asks the same table. Nothing is kept between calls.
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
// The order must match the numbers day_of_week returns, since they index this array directly.
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The width is a minimum with zero padding and never cuts: 7 at width 2 gives "07", 12 at width 1
// gives "12".
void number(std::string& out, unsigned value, int width) {
  char text[12];
  std::snprintf(text, sizeof text, "%0*u", width, value);
  out += text;
}

// Hours 0 and 12 both give 12; 13 gives 1.
unsigned hour12(const DateTime& v) { return v.hour % 12 == 0 ? 12 : v.hour % 12u; }

// A month outside 1 to 12 gives an empty string, on which the table's substr(0, 3) is still valid.
std::string month_name(const DateTime& v) { return v.month >= 1 && v.month <= 12 ? kMonthNames[v.month - 1] : ""; }

// The validity check comes first, so that no impossible date reaches day_of_week and the array
// index.
std::string day_name(const DateTime& v) { return is_valid(v) ? kDayNames[day_of_week(v.year, v.month, v.day)] : ""; }

using Writer = void (*)(std::string&, const DateTime&);

// Columns: picture letter, run length, what the token writes.
struct PictureToken {
  char letter;
  unsigned length;
  Writer write;
};
// Row order does not matter, as the lookup compares lengths. There is no row for three y, so "yyy"
// falls back to the two-digit year.
constexpr PictureToken kPictureTokens[] = {
    {'d', 1, [](std::string& o, const DateTime& v) { number(o, v.day, 1); }},
    {'d', 2, [](std::string& o, const DateTime& v) { number(o, v.day, 2); }},
    {'d', 3, [](std::string& o, const DateTime& v) { o += day_name(v).substr(0, 3); }},
    {'d', 4, [](std::string& o, const DateTime& v) { o += day_name(v); }},
    {'M', 1, [](std::string& o, const DateTime& v) { number(o, v.month, 1); }},
    {'M', 2, [](std::string& o, const DateTime& v) { number(o, v.month, 2); }},
    {'M', 3, [](std::string& o, const DateTime& v) { o += month_name(v).substr(0, 3); }},
    {'M', 4, [](std::string& o, const DateTime& v) { o += month_name(v); }},
    {'y', 1, [](std::string& o, const DateTime& v) { number(o, v.year % 100u, 1); }},
    {'y', 2, [](std::string& o, const DateTime& v) { number(o, v.year % 100u, 2); }},
    {'y', 4, [](std::string& o, const DateTime& v) { number(o, v.year, 4); }},
    {'h', 1, [](std::string& o, const DateTime& v) { number(o, hour12(v), 1); }},
    {'h', 2, [](std::string& o, const DateTime& v) { number(o, hour12(v), 2); }},
    {'H', 1, [](std::string& o, const DateTime& v) { number(o, v.hour, 1); }},
    {'H', 2, [](std::string& o, const DateTime& v) { number(o, v.hour, 2); }},
    {'m', 1, [](std::string& o, const DateTime& v) { number(o, v.minute, 1); }},
    {'m', 2, [](std::string& o, const DateTime& v) { number(o, v.minute, 2); }},
    {'s', 1, [](std::string& o, const DateTime& v) { number(o, v.second, 1); }},
    {'s', 2, [](std::string& o, const DateTime& v) { number(o, v.second, 2); }},
    {'t', 1, [](std::string& o, const DateTime& v) { o += v.hour < 12 ? "A" : "P"; }},
    {'t', 2, [](std::string& o, const DateTime& v) { o += v.hour < 12 ? "AM" : "PM"; }},
};

// The longest form of `letter` not longer than `run`; null for a letter that
// is no picture letter.
const PictureToken* find_picture_token(char letter, unsigned run) {
  const PictureToken* best = nullptr;
  for (const PictureToken& token : kPictureTokens)
    if (token.letter == letter && token.length <= run && (best == nullptr || token.length > best->length))
      best = &token;
  return best;
}

// The quoted text that starts at picture[i] (a quote) appended to `out`; ''
// inside gives one quote. The position after it, and whether it was closed.
std::size_t quoted_text(std::string_view picture, std::size_t i, std::string& out, bool& closed) {
  ++i;
  closed = false;
  while (i < picture.size()) {
    // The doubled quote must be tested before the closing one, or 'o''clock' would end after the
    // o.
    if (picture[i] == '\'' && i + 1 < picture.size() && picture[i + 1] == '\'') {
      out += '\'';
      i += 2;
    } else if (picture[i] == '\'') {
      closed = true;
      return i + 1;
    } else {
      out += picture[i++];
    }
  }
  // Without a closing quote, the text runs to the picture's end and closed stays false.
  return i;
}

}  // namespace

std::string format_date_picture(std::string_view picture, const DateTime& value) {
  std::string out;
  std::size_t i = 0;
  while (i < picture.size()) {
    const char c = picture[i];
    if (c == '\'') {
      bool closed = false;
      i = quoted_text(picture, i, out, closed);
      continue;
    }
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    if (const PictureToken* token = find_picture_token(c, static_cast<unsigned>(run))) {
      token->write(out, value);
    } else {
      out.append(run, c);
    }
    // The whole run is consumed even when the token is shorter, so "MMMMM" writes the month name
    // once.
    i += run;
  }
  return out;
}

// Dropping quoted text can join letters: "d'x'd" becomes "dd", so the result shows which letters
// are live but does not format like the original.
std::string unquoted_picture(std::string_view picture, bool& open_quote) {
  std::string out;
  open_quote = false;
  std::size_t i = 0;
  while (i < picture.size()) {
    if (picture[i] != '\'') {
      out += picture[i++];
      continue;
    }
    std::string literal;
    bool closed = false;
    i = quoted_text(picture, i, literal, closed);
    open_quote = open_quote || !closed;
  }
  return out;
}

// This relies on every picture letter having a row of length 1; a letter with longer rows only
// would be denied here.
bool is_picture_letter(char c) { return find_picture_token(c, 1) != nullptr; }

}  // namespace ventarw
