// User records to and from JSON by walking the user field table; texts
// are UTF-8 in JSON and bytes of the board's code page in the record.
#include "emulator/cli/user_json.h"

#include "emulator/cli/cli_error.h"
#include "emulator/cli/json_file.h"
#include "emulator/cli/json_values.h"
#include "emulator/core/host_date.h"
#include "emulator/core/shown_text.h"

#include <limits>
#include <map>

namespace ventarw::cli {

namespace {

// A text as the record keeps it: bytes of the code page, cut to the field's
// width without splitting a character.
std::string record_text(const UserField& field, const std::string& utf8, const CodePage& page) {
  try {
    // Encoding comes before the cut because the field's width counts bytes of the code page, not
    // of the UTF-8 input: an é takes two bytes in UTF-8 but one in a page such as 1252.
    std::string bytes = page.encode(utf8);
    // A text that is too long is shortened without a message; only a failed encoding is reported,
    // as the CliError below.
    bytes.resize(page.cut(bytes, field.width));
    return bytes;
  } catch (const CodePageError& e) {
    throw CliError(e.what());
  }
}

// Writes the one member that the field's row points to. Errors thrown from here carry no location,
// so users_from_json catches them and puts the file, record and key in front.
void read_field(const UserField& field, const Json& value, UserRecord& record, const CodePage& page) {
  switch (field.kind) {
    case UserFieldKind::Key:
    case UserFieldKind::U32:
      record.*field.u32 = whole_number(value, std::numeric_limits<std::uint32_t>::max());
      break;
    case UserFieldKind::U16:
      // The limit passed is the member type's own maximum, 65535, so the narrowing cast loses
      // nothing.
      record.*field.u16 = static_cast<std::uint16_t>(whole_number(value, std::numeric_limits<std::uint16_t>::max()));
      break;
    case UserFieldKind::Text:
      record.*field.text = record_text(field, text_value(value), page);
      break;
    case UserFieldKind::Date:
      record.*field.u32 = date_value(value);
      break;
  }
}

std::string unknown_key_message(const std::string& key) {
  if (key == "NAME") return "NAME is made of FIRST, MIDDLE and LAST: give those instead";
  return "unknown key " + excerpt(key);
}

}  // namespace

std::vector<UserRecord> users_from_json(const Json& document, const std::string& path, const CodePage& page) {
  std::vector<UserRecord> records;
  // Record numbers are kept counting from 1, as the messages show them.
  std::map<std::uint32_t, std::size_t> seen;  // ID -> record number
  const std::vector<Json> objects = objects_of(document, path, "user records");
  for (std::size_t i = 0; i < objects.size(); ++i) {
    std::string where = path + ": record " + std::to_string(i + 1);
    if (!objects[i].contains("ID")) throw CliError(where + ": ID is missing");
    // A fresh record for each object, so no value carries over from the one before.
    UserRecord record;
    try {
      // ID is read ahead of the other keys so that errors in them can name it. The loop below
      // meets ID again and stores the same value.
      read_field(*find_user_field("ID"), objects[i]["ID"], record, page);
    } catch (const CliError& e) {
      throw CliError(where + ": ID: " + e.what());
    }
    where += " (ID " + std::to_string(record.ID) + ")";
    for (const auto& [key, value] : objects[i].items()) {
      const UserField* field = find_user_field(key);
      if (field == nullptr) throw CliError(where + ": " + unknown_key_message(key));
      try {
        read_field(*field, value, record, page);
      } catch (const CliError& e) {
        throw CliError(where + ": " + key + ": " + e.what());
      }
    }
    // emplace leaves an existing entry as it is, so `at` still holds the first record with this
    // ID: for IDs 7, 8, 7 the error is raised at record 3 and points to record 1.
    const auto [at, added] = seen.emplace(record.ID, i + 1);
    if (!added)
      throw CliError(where + ": ID " + std::to_string(record.ID) + " is given in record " + std::to_string(at->second) +
                     " too");
    records.push_back(std::move(record));
  }
  // Reached only when every record passed; an error in any of them throws and drops those already
  // read, which lets import_users save the list as a whole.
  return records;
}

Json user_to_json(const UserRecord& record, const CodePage& page) {
  Json object = Json::object();
  for (const UserField& field : kUserFields) {
    switch (field.kind) {
      case UserFieldKind::Key:
      case UserFieldKind::U32:
        object[field.name] = record.*field.u32;
        break;
      case UserFieldKind::U16:
        object[field.name] = record.*field.u16;
        break;
      case UserFieldKind::Text:
        object[field.name] = page.decode(record.*field.text);
        break;
      case UserFieldKind::Date:
        // Date fields share the u32 member with plain numbers, so the kind alone decides that this
        // one is written as a date text.
        object[field.name] = format_iso_date(record.*field.u32);
        break;
    }
  }
  return object;
}

}  // namespace ventarw::cli
