// The field rows the engine gives tools (the checker, the script reference)
// against what the engine does with a line built from them: every row makes
// what it says, each required number at 0 makes the line do nothing, a
// number one character over its capacity is cut, heights per line and the
// keywords act, and counts repeat their character.
#include "questionnaire/command_fields.h"

#include <algorithm>

#include "engine_fixture.h"

namespace {

using Lines = std::vector<std::string>;
using ventarw::ItemKind;

constexpr const char* kList = "C:\\L.LST";

// A field as a line writes it when it should take effect.
std::string good_value(const ScriptField& f) {
  switch (f.kind) {
    case FieldKind::Number:
    case FieldKind::LineCount:
      return "3";
    case FieldKind::Keyword:
      return f.keywords.empty() ? "T" : std::string(f.keywords.front());
    case FieldKind::FileName:
      return kList;
    case FieldKind::UserVariable:
      return "FIRST";
    case FieldKind::SystemVariable:
      return "SYSTEMNAME";
    default:
      return "T";
  }
}

// The command's line with every field good, field `changed` (from 2) replaced.
std::string line_of(std::string_view code, std::span<const ScriptField> fields, int changed = 0,
                    const std::string& value = "") {
  std::string line(code);
  for (std::size_t i = 0; i < fields.size(); ++i)
    line += "," + (static_cast<int>(i) + 2 == changed ? value : good_value(fields[i]));
  return line;
}

// The kinds of host item a row's command makes, in order.
std::vector<ItemKind> kinds_made(DialogMakes makes) {
  switch (makes) {
    case DialogMakes::Dialog:
      return {};
    case DialogMakes::Button:
      return {ItemKind::Button};
    case DialogMakes::Edit:
      return {ItemKind::Edit};
    case DialogMakes::Shade:
      return {ItemKind::Static, ItemKind::Shade};
    case DialogMakes::Check:
      return {ItemKind::Check};
    case DialogMakes::Radio:
      return {ItemKind::Radio};
    case DialogMakes::List:
    case DialogMakes::MultiList:
      return {ItemKind::ListBox};
    case DialogMakes::Combo:
      return {ItemKind::ComboBox};
    default:
      return {ItemKind::Static};
  }
}

// A host and slot of its own for each line tried.
class Fresh : public EngineTest {
 public:
  void TestBody() override {}
  using EngineTest::build;
  using EngineTest::dlg;
  using EngineTest::file;
};

TEST(DialogRows, EveryRowMakesWhatItSays) {
  for (const DialogCommand& row : dialog_commands()) {
    SCOPED_TRACE(line_of(row.code, row.fields));
    Fresh fresh;
    fresh.file("L.LST", {"one"});
    EXPECT_EQ(fresh.build({line_of(row.code, row.fields)}), 0);
    std::vector<ItemKind> kinds;
    for (const auto& item : fresh.dlg().items()) kinds.push_back(item.kind);
    EXPECT_EQ(kinds, kinds_made(row.makes));
    if (row.makes == DialogMakes::Dialog) {
      EXPECT_TRUE(fresh.dlg().created());
    }
    if (row.makes == DialogMakes::List || row.makes == DialogMakes::MultiList) {
      EXPECT_EQ(fresh.dlg().items().at(0).is_multiple(), row.makes == DialogMakes::MultiList);
    }
  }
}

// A required number at 0 makes nothing (DS: no dialog at all); one over its
// capacity ("00003" for a 4-character field) is cut to "0000", that is 0.
TEST(DialogRows, RequiredNumbersAndTheirCapacity) {
  for (const DialogCommand& row : dialog_commands())
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      const ScriptField& f = row.fields[i];
      if (f.need != FieldNeed::Required) continue;
      ASSERT_TRUE(is_number(f.kind)) << row.code << " " << f.name;
      for (const std::string& value : {std::string("0"), std::string(f.capacity, '0') + "3"}) {
        const std::string line = line_of(row.code, row.fields, static_cast<int>(i) + 2, value);
        Fresh fresh;
        EXPECT_EQ(fresh.build({line}), row.makes == DialogMakes::Dialog ? 2 : 0) << line;
        EXPECT_TRUE(fresh.dlg().items().empty()) << line;
        EXPECT_FALSE(fresh.dlg().created()) << line;
      }
    }
}

// Heights are lines times the row's height per line (a line count written
// to its full capacity, "0003", is read whole); a text over its capacity
// shows only that many characters.
TEST(DialogRows, HeightPerLineAndTextCapacity) {
  for (const DialogCommand& row : dialog_commands()) {
    const auto lines = std::find_if(row.fields.begin(), row.fields.end(),
                                    [](const ScriptField& f) { return f.kind == FieldKind::LineCount; });
    const auto text = std::find_if(row.fields.begin(), row.fields.end(),
                                   [](const ScriptField& f) { return f.kind == FieldKind::Text; });
    std::string line = line_of(row.code, row.fields);
    if (lines != row.fields.end())
      line = line_of(row.code, row.fields, static_cast<int>(lines - row.fields.begin()) + 2,
                     std::string(lines->capacity - 1, '0') + "3");
    const bool cut = text != row.fields.end() && text->capacity < script_line_capacity() - line.size();
    if (cut)
      line = line_of(row.code, row.fields, static_cast<int>(text - row.fields.begin()) + 2,
                     std::string(text->capacity + 5, 't'));
    SCOPED_TRACE(line);
    Fresh fresh;
    fresh.build({line});
    if (fresh.dlg().items().empty()) continue;
    const auto& item = fresh.dlg().items().front();
    if (lines != row.fields.end()) {
      EXPECT_EQ(item.rect.height, 3 * row.per_line);
    }
    if (lines == row.fields.end() && row.per_line) {
      EXPECT_EQ(item.rect.height, row.per_line);  // UI, SI: the item's height
    }
    if (cut) {
      EXPECT_EQ(item.text, std::string(text->capacity, 't'));
    }
  }
}

// Each keyword acts, written as the row says (upper-cased or exactly), and
// a word that is none of them does not.
TEST(DialogRows, KeywordsAct) {
  for (const DialogCommand& row : dialog_commands())
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      const ScriptField& f = row.fields[i];
      if (f.kind != FieldKind::Keyword) continue;
      for (std::size_t k = 0; k <= f.keywords.size(); ++k) {
        const bool none = k == f.keywords.size();
        std::string word = none ? "XX" : std::string(f.keywords[k]);
        if (!f.exact_case) std::transform(word.begin(), word.end(), word.begin(), ::tolower);
        const std::string line = line_of(row.code, row.fields, static_cast<int>(i) + 2, word);
        SCOPED_TRACE(line);
        Fresh fresh;
        fresh.build({line});
        const auto& items = fresh.dlg().items();
        switch (row.makes) {
          case DialogMakes::Button:
            ASSERT_EQ(items.size(), none ? 0u : 1u);
            if (!none) {  // OK is 1, CANCEL 2
              EXPECT_EQ(items[0].id, k + 1);
            }
            break;
          case DialogMakes::Edit:
            EXPECT_EQ(items.at(0).text.empty(), none || k > 0);
            break;  // TD: the text itself
          default:
            EXPECT_EQ(items.at(0).checked, !none);
            break;
        }
      }
    }
}

class ResultRows : public EngineTest {
 protected:
  void SetUp() override {
    file("L.LST", {"one", "two", "three"});
    build({"DS,1,10,10,200,200,W", "EB,3,1,1,100,200,1,TD,typed", "GS", "RB,4,1,1,50,1,A,DEFAULT", "RB,5,1,1,50,1,B",
           "RB,6,1,1,50,1,C", "GE", "BS,1,100,OK,OK"});
  }
  std::string answers(const std::string& line) {
    file("D.RES", {"R,TO,C:\\OUT.TXT", line});
    EXPECT_EQ(dialog(), 2);
    return bytes_of("OUT.TXT");
  }
};

// A count writes its row's character that many times; a required number at
// 0, or over its capacity, makes the line write nothing.
TEST_F(ResultRows, CountsAndRequiredNumbers) {
  for (const ResultCommand& row : result_commands()) {
    if (row.reads == ResultReads::Repeat) {
      const std::string written = answers(std::string(row.code) + ",3");
      const std::string one = row.repeats == '\n' ? "\r\n" : std::string(1, row.repeats);
      EXPECT_EQ(written, one + one + one) << row.code;
    }
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      const ScriptField& f = row.fields[i];
      if (f.need != FieldNeed::Required) continue;
      for (const std::string& value : {std::string("0"), std::string(f.capacity, '0') + "3"}) {
        const std::string line = line_of(row.code, row.fields, static_cast<int>(i) + 2, value);
        EXPECT_EQ(answers(line), "") << line;
      }
    }
  }
}

// RB's last field is given once per button: the run starts at item 4, whose
// button is on, and a count of 3 reads fields 4 to 6.
TEST_F(ResultRows, TheRepeatedFieldIsOnePerButton) {
  const auto rows = result_commands();
  const auto rb = std::find_if(rows.begin(), rows.end(), [](const ResultCommand& r) { return r.code == "RB"; });
  ASSERT_NE(rb, rows.end());
  ASSERT_EQ(rb->repeat_by, 3);
  EXPECT_EQ(answers("RB,4,3,a,b,c"), "a");
  ventarw::answer_check(dlg(), 6, true);
  EXPECT_EQ(answers("RB,4,3,a,b,c"), "c");
}

// The module asks the host for the argument line with this capacity, in both
// entry points.
TEST_F(EngineTest, ArgumentLineCapacityIsWhatTheModuleAsksFor) {
  file("D.DLG", {"DS,1,1,1,10,10,T"});
  file("D.RES", {"R,N,NONE"});
  start("C:\\D.DLG,C:\\D.RES");
  traced([&] {
    PLUGPROCESS(slot().handle());
    return PLUGDIALOG(slot().handle(), ventarw::kEndOk);
  });
  const std::string asked = "VNARGS(" + std::to_string(argument_line_capacity()) + ") -> ";
  const std::string text = trace.str();
  int times = 0;
  for (std::size_t at = text.find(asked); at != std::string::npos; at = text.find(asked, at + 1)) ++times;
  EXPECT_EQ(times, 2) << text;
}

}  // namespace
