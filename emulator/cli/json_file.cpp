// JSON files: read whole, parsed strictly, errors as CliError lines.
#include "emulator/cli/json_file.h"

#include "emulator/cli/cli_error.h"

#include <fstream>
#include <iterator>

namespace ventarw::cli {

namespace {

// nlohmann's messages start with "[json.exception.parse_error.101] "; the
// reader wants the part after it.
std::string without_exception_tag(const std::string& message) {
  const std::size_t close = message.find("] ");
  return message.rfind("[json.exception.", 0) == 0 && close != std::string::npos ? message.substr(close + 2) : message;
}

}  // namespace

Json read_json_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CliError(path + ": cannot be read");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw CliError(path + ": malformed JSON: " + without_exception_tag(e.what()));
  }
}

std::vector<Json> objects_of(const Json& document, const std::string& path, const char* what) {
  if (document.is_object()) return {document};
  if (!document.is_array())
    throw CliError(path + ": " + what + " are an array of objects or one object, not " + json_type_name(document));
  std::vector<Json> objects;
  for (std::size_t i = 0; i < document.size(); ++i) {
    if (!document[i].is_object())
      throw CliError(path + ": entry " + std::to_string(i + 1) + " is " + json_type_name(document[i]) + ", not an object");
    objects.push_back(document[i]);
  }
  return objects;
}

std::string json_type_name(const Json& value) {
  // Columns: the JSON type, its name in messages.
  struct TypeName {
    Json::value_t type;
    const char* name;
  };
  static constexpr TypeName kTypeNames[] = {
      {Json::value_t::null,            "null"},
      {Json::value_t::object,          "an object"},
      {Json::value_t::array,           "an array"},
      {Json::value_t::string,          "a string"},
      {Json::value_t::boolean,         "a boolean"},
      {Json::value_t::number_integer,  "a number"},
      {Json::value_t::number_unsigned, "a number"},
      {Json::value_t::number_float,    "a number with a fraction"},
  };
  for (const TypeName& row : kTypeNames)
    if (row.type == value.type()) return row.name;
  return "a value of another kind";
}

}  // namespace ventarw::cli
