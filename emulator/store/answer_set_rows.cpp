// The JSON texts of an answer set's controls and files: short keys, since a
// board keeps a row for every page every caller closed with OK.
#include "emulator/store/answer_set_rows.h"

#include "emulator/core/store.h"

#include <nlohmann/json.hpp>

namespace ventarw::store {

namespace {

using Json = nlohmann::json;

// The keys of a control, a chosen entry and a file.
constexpr const char* kItem = "item";
// Writer and reader share these keys and the texts are stored, so renaming one makes rows already
// kept unreadable, or loses the value where the reader has a default.
constexpr const char* kKind = "kind";
constexpr const char* kLabel = "label";
constexpr const char* kText = "text";
constexpr const char* kChecked = "checked";
constexpr const char* kMultiple = "multiple";
constexpr const char* kGroup = "group";
constexpr const char* kChosen = "chosen";
constexpr const char* kPosition = "position";
constexpr const char* kName = "name";
constexpr const char* kNumbered = "numbered";

Json parse(std::string_view text, const char* what) {
  // With exceptions off, malformed text gives a discarded value, which is no array either, so the
  // one check below catches both bad syntax and a wrong top-level type.
  Json json = Json::parse(text, nullptr, false);
  if (!json.is_array()) throw StoreError(std::string("an answer set's ") + what + " are no JSON array");
  return json;
}

}  // namespace

// Array order is the vector's order, for controls and their chosen entries alike. No controls give
// "[]", which controls_from_json reads back as an empty vector.
std::string controls_json(const std::vector<AnswerControl>& controls) {
  Json all = Json::array();
  for (const AnswerControl& c : controls) {
    Json chosen = Json::array();
    // A braced list of key and value pairs becomes one JSON object, so each choice is stored like
    // {"position":2,"text":"Red"}.
    for (const AnswerChoice& choice : c.chosen) chosen.push_back({{kPosition, choice.position}, {kText, choice.text}});
    all.push_back({{kItem, c.item},
                   {kKind, c.kind},
                   {kLabel, c.label},
                   {kText, c.text},
                   {kChecked, c.checked},
                   {kMultiple, c.multiple},
                   {kGroup, c.group},
                   {kChosen, std::move(chosen)}});
  }
  return all.dump();
}

std::string files_json(const std::vector<AnswerFile>& files) {
  Json all = Json::array();
  for (const AnswerFile& f : files) all.push_back({{kName, f.dos_name}, {kNumbered, f.numbered}});
  return all.dump();
}

std::vector<AnswerControl> controls_from_json(std::string_view text) {
  std::vector<AnswerControl> controls;
  try {
    // The StoreError parse() throws is no Json::exception, so it passes the catch below with its
    // own message.
    for (const Json& c : parse(text, "controls")) {
      AnswerControl control;
      // at() throws on a missing key and get() on a wrong type; either one rejects the whole text.
      control.item = c.at(kItem).get<std::int32_t>();
      control.kind = c.at(kKind).get<std::string>();
      control.label = c.at(kLabel).get<std::string>();
      control.text = c.at(kText).get<std::string>();
      control.checked = c.at(kChecked).get<bool>();
      // These two keys may be absent: such a control reads as not multiple and in group 0. A value
      // of the wrong type still throws.
      control.multiple = c.value(kMultiple, false);
      control.group = c.value(kGroup, 0);
      for (const Json& choice : c.at(kChosen))
        control.chosen.push_back(
            AnswerChoice{choice.at(kPosition).get<std::uint16_t>(), choice.at(kText).get<std::string>()});
      controls.push_back(std::move(control));
    }
  } catch (const Json::exception& e) {
    // Controls read before the bad one are discarded with the local vector, so a caller gets the
    // full list or an exception.
    throw StoreError(std::string("an answer set's controls cannot be read: ") + e.what());
  }
  return controls;
}

std::vector<AnswerFile> files_from_json(std::string_view text) {
  std::vector<AnswerFile> files;
  try {
    // Both keys of a file are required here; neither has a default.
    for (const Json& f : parse(text, "files"))
      files.push_back(AnswerFile{f.at(kName).get<std::string>(), f.at(kNumbered).get<bool>()});
  } catch (const Json::exception& e) {
    throw StoreError(std::string("an answer set's files cannot be read: ") + e.what());
  }
  return files;
}

}  // namespace ventarw::store
