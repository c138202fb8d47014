// Answers files: their form is checked when read, their fit when each
// dialog is shown, so that a wrong answer stops the run before the module
// writes anything for that dialog.
#include "emulator/cli/answers_json.h"

#include "emulator/cli/cli_error.h"
#include "emulator/cli/json_file.h"
#include "emulator/core/shown_text.h"

#include <charconv>
#include <set>

namespace ventarw::cli {

namespace {

std::int32_t item_number(const std::string& key) {
  std::int32_t item = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), item);
  if (key.empty() || error != std::errc() || end != key.data() + key.size() || item < -32768 || item > 32767)
    throw CliError("controls: " + excerpt(key) + " is not an item number");
  return item;
}

std::uint16_t end_code(const Json& close) {
  if (close.is_string()) {
    try {
      return parse_end_code(close.get<std::string>());
    } catch (const AnswerError& e) {
      throw CliError(std::string("close: ") + e.what());
    }
  }
  if (close.is_number_integer() && close.get<std::int64_t>() >= 0 && close.get<std::int64_t>() <= 65535)
    return static_cast<std::uint16_t>(close.get<std::int64_t>());
  // A number is short enough to quote; anything else, of any size, is named by its type.
  throw CliError("close: wants \"OK\", \"Cancel\" or a number from 0 to 65535, not " +
                 (close.is_number() ? close.dump() : json_type_name(close)));
}

AnswerValue answer_value(std::int32_t item, const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_array()) {
    std::vector<std::string> entries;
    for (const Json& entry : value) {
      if (!entry.is_string())
        throw CliError("item " + std::to_string(item) + ": the entries of a list are strings, not " +
                       json_type_name(entry));
      entries.push_back(entry.get<std::string>());
    }
    return entries;
  }
  throw CliError("item " + std::to_string(item) + ": " + json_type_name(value) +
                 " is no answer: give a string, true or false, or an array of strings");
}

DialogAnswers dialog_answers(const Json& object) {
  DialogAnswers answers;
  for (const auto& [key, value] : object.items()) {
    if (key == "close") {
      answers.close = end_code(value);
    } else if (key == "controls") {
      if (!value.is_object()) throw CliError("controls: wants an object of item numbers, not " + json_type_name(value));
      std::set<std::int32_t> items;
      for (const auto& [item_key, item_value] : value.items()) {
        const std::int32_t item = item_number(item_key);
        // "2" and "02" name one item: the first answer would be lost.
        if (!items.insert(item).second) throw CliError("controls: item " + std::to_string(item) + " is given twice");
        answers.controls.emplace_back(item, answer_value(item, item_value));
      }
    } else {
      throw CliError("unknown key " + excerpt(key) + " (a dialog's answers have close and controls)");
    }
  }
  return answers;
}

}  // namespace

std::vector<DialogAnswers> answers_from_json(const Json& document, const std::string& path) {
  std::vector<DialogAnswers> dialogs;
  const std::vector<Json> objects = objects_of(document, path, "answers");
  for (std::size_t i = 0; i < objects.size(); ++i) {
    try {
      dialogs.push_back(dialog_answers(objects[i]));
    } catch (const CliError& e) {
      throw CliError(path + ": dialog " + std::to_string(i + 1) + ": " + e.what());
    }
  }
  return dialogs;
}

namespace {

// A value typed or chosen: its texts as bytes of the code page.
void encode_value(AnswerValue& value, const CodePage& page) {
  if (auto* text = std::get_if<std::string>(&value)) *text = page.encode(*text);
  if (auto* entries = std::get_if<std::vector<std::string>>(&value))
    for (std::string& entry : *entries) entry = page.encode(entry);
}

}  // namespace

void encode_answers(std::vector<DialogAnswers>& dialogs, const CodePage& page, const std::string& path) {
  for (std::size_t i = 0; i < dialogs.size(); ++i) {
    for (auto& [item, value] : dialogs[i].controls) {
      try {
        encode_value(value, page);
      } catch (const CodePageError& e) {
        throw CliError(path + ": dialog " + std::to_string(i + 1) + ": item " + std::to_string(item) + ": " + e.what());
      }
    }
  }
}

std::uint16_t fill_dialog(Dialog& dialog, const DialogAnswers& answers, unsigned number, const std::string& path,
                          const CodePage& page) {
  for (const auto& [item, value] : answers.controls) {
    try {
      apply_answer(dialog, item, value, page);
    } catch (const AnswerError& e) {
      // The caption and the entries quoted are the code page's bytes; the
      // rest of the line is the host's own ASCII.
      throw CliError(path + ": dialog " + std::to_string(number) + " (" + page.decode(excerpt(dialog.caption())) +
                     "): " + page.decode(e.what()));
    }
  }
  return answers.close;
}

}  // namespace ventarw::cli
