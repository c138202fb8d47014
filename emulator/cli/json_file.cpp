// JSON files: read whole, parsed strictly and to a bounded depth, errors as
// CliError lines that name the file.
#include "emulator/cli/json_file.h"

#include "emulator/cli/cli_error.h"
#include "emulator/core/shown_text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace ventarw::cli {

namespace {

// No file of ours nests deeper than 4 levels; a deeper document is refused
// while it is parsed, since copying, printing and comparing a JSON value
// recurse over its depth and 100,000 levels overflow the stack.
constexpr int kMaxDepth = 64;

struct TooDeep {};

// A key given twice in one object: the parser would keep the last value and
// drop the first without a word.
struct KeyTwice {
  std::string message;
};

// A key as a part of a place in the file: as it stands when short, else cut and quoted.
std::string part_name(const std::string& key) { return key.size() <= kExcerptLength ? key : excerpt(key); }

// Where the parser is, for the message of a key given twice: one frame per
// array or object it is inside.
class KeyWatch {
 public:
  bool operator()(Json::parse_event_t event, const Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
      case Json::parse_event_t::array_start:
        count_element();
        frames_.push_back({event == Json::parse_event_t::array_start, 0, {}, {}});
        break;
      case Json::parse_event_t::object_end:
      case Json::parse_event_t::array_end:
        if (!frames_.empty()) frames_.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!frames_.empty() && !frames_.back().array) {
          Frame& object = frames_.back();
          object.key = parsed.get<std::string>();
          if (!object.keys.insert(object.key).second)
            throw KeyTwice{where() + "key " + excerpt(object.key) + " is given twice"};
        }
        break;
      case Json::parse_event_t::value:
        count_element();
        break;
    }
    return true;
  }

 private:
  struct Frame {
    bool array;
    std::size_t elements;        // of an array: how many have started
    std::string key;             // of an object: the key being read
    std::set<std::string> keys;  // of an object: every key read
  };

  void count_element() {
    if (!frames_.empty() && frames_.back().array) ++frames_.back().elements;
  }

  // "entry 2: controls: ", as the readers of the files name their parts.
  std::string where() const {
    std::string text;
    for (std::size_t i = 0; i + 1 < frames_.size(); ++i)
      text += (frames_[i].array ? "entry " + std::to_string(frames_[i].elements) : part_name(frames_[i].key)) + ": ";
    return text;
  }

  std::vector<Frame> frames_;
};

// nlohmann's messages start with "[json.exception.parse_error.101] " and may
// end with "; last read: '...'", which quotes the file's text: the reader
// wants the part after the tag, with at most an excerpt of that text.
std::string library_message(const std::string& message) {
  std::string text = message;
  const std::size_t close = text.find("] ");
  if (text.rfind("[json.exception.", 0) == 0 && close != std::string::npos) text.erase(0, close + 2);
  const std::string last_read = "; last read: '";
  const std::size_t at = text.find(last_read);
  if (at != std::string::npos && text.back() == '\'') {
    const std::size_t from = at + last_read.size();
    const std::string read = text.substr(from, text.size() - 1 - from);
    text.replace(at + last_read.size() - 1, std::string::npos, excerpt(read, '\''));
  }
  return text;
}

std::string read_whole(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) throw CliError(path + ": is a folder, not a JSON file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CliError(path + ": cannot be read: " + std::strerror(errno));
  std::string text;
  char block[65536];
  // read() turns a failed read into the stream's bad state instead of throwing.
  while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw CliError(path + ": cannot be read: " + std::strerror(errno));
  return text;
}

}  // namespace

Json read_json_file(const std::string& path) {
  const std::string text = read_whole(path);
  KeyWatch keys;
  const Json::parser_callback_t bounded = [&keys](int depth, Json::parse_event_t event, Json& parsed) {
    if (depth >= kMaxDepth && (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start))
      throw TooDeep{};
    return keys(event, parsed);
  };
  try {
    return Json::parse(text, bounded);
  } catch (const KeyTwice& e) {
    throw CliError(path + ": " + e.message);
  } catch (const TooDeep&) {
    throw CliError(path + ": malformed JSON: arrays and objects nested more than " + std::to_string(kMaxDepth) +
                   " levels deep");
  } catch (const Json::parse_error& e) {
    throw CliError(path + ": malformed JSON: " + library_message(e.what()));
  } catch (const Json::exception& e) {
    // Well-formed, but not to be read: a number too large for a double (1e400).
    throw CliError(path + ": " + library_message(e.what()));
  }
}

std::vector<Json> objects_of(const Json& document, const std::string& path, const char* what) {
  if (document.is_object()) return {document};
  if (!document.is_array())
    throw CliError(path + ": " + what + " are an array of objects or one object, not " + json_type_name(document));
  std::vector<Json> objects;
  for (std::size_t i = 0; i < document.size(); ++i) {
    if (!document[i].is_object())
      throw CliError(path + ": entry " + std::to_string(i + 1) + " is " + json_type_name(document[i]) +
                     ", not an object");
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
      // clang-format off
      {Json::value_t::null,            "null"},
      {Json::value_t::object,          "an object"},
      {Json::value_t::array,           "an array"},
      {Json::value_t::string,          "a string"},
      {Json::value_t::boolean,         "a boolean"},
      {Json::value_t::number_integer,  "a number"},
      {Json::value_t::number_unsigned, "a number"},
      {Json::value_t::number_float,    "a number with a fraction"},
      // clang-format on
  };
  for (const TypeName& row : kTypeNames)
    if (row.type == value.type()) return row.name;
  return "a value of another kind";
}

}  // namespace ventarw::cli
