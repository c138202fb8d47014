// The drop file's fields onto the user record, one table row per field. The
// security level has no field in the record: the door keeps it in the drop
// file's value alone.
#include "emulator/terminal/drop_file_record.h"

#include <algorithm>

namespace ventarw::terminal {

namespace {

// Columns: the record's field, the drop file's text for it.
struct TextRow {
  const char* field;
  std::string DropFile::*text;
};
constexpr TextRow kTexts[] = {
    {"FIRST", &DropFile::first},          {"LAST", &DropFile::last},
    {"HANDLE", &DropFile::handle_name},   {"CITY", &DropFile::city},
    {"PHONEHOME", &DropFile::phone_home}, {"PHONEWORK", &DropFile::phone_work},
};

// Columns: the record's field, the drop file's date for it.
struct DateRow {
  const char* field;
  std::optional<DateTime> DropFile::*date;
};
constexpr DateRow kDates[] = {
    {"BIRTH", &DropFile::birth},
    {"USERLASTCALL", &DropFile::last_call},
    {"USEREXPIRATION", &DropFile::expiration},
};

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_but_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

std::uint16_t at_most_16_bits(std::uint32_t value) {
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, 0xFFFF));
}

}  // namespace

RecordRefresh refresh_user_record(const DropFile& file, std::uint32_t id, const std::optional<UserRecord>& existing,
                                  const CodePage& drop_page, const CodePage& board) {
  RecordRefresh refresh;
  refresh.made = !existing.has_value();
  if (existing) refresh.record = *existing;
  refresh.record.ID = id;
  UserRecord& record = refresh.record;

  for (const TextRow& row : kTexts) {
    const std::string& given = file.*row.text;
    if (given.empty()) continue;
    const UserField& field = *find_user_field(row.field);
    std::string text;
    if (drop_page == board) {
      text = given;
    } else {
      try {
        text = board.encode(drop_page.decode(given));
      } catch (const CodePageError& error) {
        refresh.kept.push_back(std::string("the record's ") + row.field + " is kept as it was: " + error.what());
        continue;
      }
    }
    text.resize(board.cut(text, field.width));
    std::string& stored = record.*field.text;
    if (!same_but_case(stored, text)) stored = std::move(text);
  }
  for (const DateRow& row : kDates)
    if (const auto& date = file.*row.date) record.*(find_user_field(row.field)->u32) = encode_host_date(*date);
  if (file.times_on) record.TOTALCALL = at_most_16_bits(*file.times_on);
  record.DAYTIMELEFT = at_most_16_bits(file.minutes_left());
  return refresh;
}

}  // namespace ventarw::terminal
