// A host whose getters give empty texts, and one whose getters fill every
// buffer to its capacity: the user record's and the settings' texts are far
// longer than any field, so the host cuts each to the capacity the module
// passes. Every variable, shown by the builder and written by the writer,
// is exactly what fits; controls holding more than the writer's limits are
// cut to them.
#include "emulator/core/dialog_answers.h"
#include "emulator/core/host.h"
#include "emulator/core/memory_store.h"
#include "fault_fixture.h"
#include "platform/dos_path.h"
#include "plugin/entry_points.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// A store whose records and settings hold `fill` texts of 5000 characters
// (or empty ones for fill 0), kept whole: a host that fills every buffer.
class TextStore : public ventarw::MemoryStore {
 public:
  explicit TextStore(char fill) : text_(fill == '\0' ? std::string() : std::string(5000, fill)) {}
  std::optional<ventarw::UserRecord> find_user(std::uint32_t id) const override {
    auto record = ventarw::MemoryStore::find_user(id);
    if (!record) return record;
    for (const ventarw::UserField& f : ventarw::kUserFields)
      if (f.kind == ventarw::UserFieldKind::Text) (*record).*f.text = text_;
    return record;
  }
  ventarw::Settings load_settings() const override {
    ventarw::Settings s;
    s.system_name = s.credit_card = s.time_zone = text_;
    // Date pictures that give as long a text as the settings' texts.
    std::string picture;
    while (picture.size() < text_.size()) picture += "yyyy-";
    s.long_date_format = s.short_date_format = s.time_format = picture;
    return s;
  }

 private:
  std::string text_;
};

struct TextCase {
  const char* id;
  char fill;  // 0: every text is empty
};

const TextCase kTextCases[] = {{"empty", '\0'}, {"maximal", 'W'}};

// Columns: command (UI or SI), variable, capacity the module passes (for
// NAME, per part), whether the host's text is a date it formats.
struct Variable {
  const char* command;
  const char* name;
  std::size_t capacity;
  bool date;
};

// clang-format off
const Variable kVariables[] = {
  {"UI", "FIRST",           20,  false},
  {"UI", "MIDDLE",          20,  false},
  {"UI", "LAST",            20,  false},
  {"UI", "NAME",            60,  false},
  {"UI", "HANDLE",          20,  false},
  {"UI", "TITLE",           10,  false},
  {"UI", "POSITION",        30,  false},
  {"UI", "COMPANY",         50,  false},
  {"UI", "ADDRESS1",        40,  false},
  {"UI", "ADDRESS2",        40,  false},
  {"UI", "CITY",            40,  false},
  {"UI", "STATE",           3,   false},
  {"UI", "COUNTRY",         40,  false},
  {"UI", "POSTAL",          10,  false},
  {"UI", "PHONEHOME",       20,  false},
  {"UI", "PHONEWORK",       20,  false},
  {"UI", "PHONEFAX",        20,  false},
  {"UI", "PHONEBBS",        20,  false},
  {"UI", "LOCALNET",        20,  false},
  {"UI", "NETID",           60,  false},
  {"SI", "SYSTEMNAME",      80,  false},
  {"SI", "CREDITCARD",      200, false},
  {"SI", "TIMEZONE",        80,  false},
  {"SI", "TODAYSLONGDATE",  30,  true},
  {"SI", "TODAYSSHORTDATE", 30,  true},
  {"SI", "TIMENOW",         25,  true},
};
// clang-format on

// What the variable's text must be: all that fits, or nothing.
void expect_variable(const Variable& v, char fill, const std::string& text) {
  SCOPED_TRACE(v.name);
  if (fill == '\0') {
    EXPECT_EQ(text, std::string(v.name) == "NAME" ? "  " : "");
    return;
  }
  const std::string part(v.capacity - 1, fill);
  if (std::string(v.name) == "NAME") {
    EXPECT_EQ(text, part + " " + part + " " + part);
  } else if (v.date) {
    EXPECT_EQ(text.size(), v.capacity - 1);
    EXPECT_EQ(text.find_first_not_of("0123456789-"), std::string::npos) << text;
  } else {
    EXPECT_EQ(text, part);
  }
}

class HostTextsTest : public ::testing::TestWithParam<TextCase> {
 protected:
  HostTextsTest() : store(GetParam().fill) {
    dos_map_drive('C', folder.path().string());
    clock.fix(ventarw::DateTime{2026, 12, 22, 14, 5, 0});
    ventarw::UserRecord user;
    user.ID = 57;
    store.save_user(user);
  }
  ~HostTextsTest() override {
    if (slot_ == nullptr) return;
    ventarw::Host::CurrentSlot current(host, *slot_);
    PLUGDESTROY(slot_->handle());
  }
  template <class F>
  auto counted(F&& call) {
    const std::size_t before = descriptors_beyond_kept_roots();
    ventarw::Host::CurrentSlot current(host, *slot_);
    auto result = call();
    EXPECT_EQ(descriptors_beyond_kept_roots(), before) << "a file stayed open";
    return result;
  }
  void start() {
    slot_ = &host.open_slot(57, "C:\\D.DLG,C:\\D.RES");
    ventarw::Host::CurrentSlot current(host, *slot_);
    char title[VN_TITLE_SIZE];
    PLUGTYPE(slot_->handle(), title);
  }
  std::uint16_t process() {
    return counted([&] { return PLUGPROCESS(slot_->handle()); });
  }
  std::uint16_t dialog() {
    return counted([&] { return PLUGDIALOG(slot_->handle(), ventarw::kEndOk); });
  }
  ventarw::Dialog& dlg() { return slot_->dialog; }
  void write(const std::string& name, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    folder.write(name, bytes);
  }

  TempFolder folder;
  TextStore store;
  ventarw::Clock clock;
  ventarw::Host host{store, clock};

 private:
  ventarw::Slot* slot_ = nullptr;
};

TEST_P(HostTextsTest, BuilderShowsWhatFits) {
  std::vector<std::string> script{"DS,1,1,1,100,100,T"};
  for (const Variable& v : kVariables) script.push_back(std::string(v.command) + ",1,1,100," + v.name);
  // The same texts as edit box defaults.
  for (std::size_t i = 0; i < std::size(kVariables); ++i) {
    const Variable& v = kVariables[i];
    script.push_back("EB," + std::to_string(i + 1) + ",1,1,100,999,1," + (v.command[0] == 'U' ? "UD," : "SD,") +
                     v.name);
  }
  write("D.DLG", script);
  start();
  ASSERT_EQ(process(), 0);
  const auto& items = dlg().items();
  const std::size_t count = std::size(kVariables);
  ASSERT_EQ(items.size(), 2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    expect_variable(kVariables[i], GetParam().fill, items[i].text);
    expect_variable(kVariables[i], GetParam().fill, dlg().find(static_cast<std::uint16_t>(1001 + i))->text);
  }
}

TEST_P(HostTextsTest, WriterWritesWhatFits) {
  write("D.DLG", {"DS,1,1,1,100,100,T"});
  std::vector<std::string> script{"H,T,C:\\OUT.TXT"};
  for (const Variable& v : kVariables) {
    script.push_back(std::string(v.command) + "," + v.name);
    script.push_back("EL,1");
  }
  write("D.RES", script);
  start();
  ASSERT_EQ(process(), 0);
  EXPECT_EQ(dialog(), 2);
  const std::string answers = read_bytes(folder.native("OUT.TXT"));
  std::size_t at = 0;
  for (const Variable& v : kVariables) {
    const std::size_t end = answers.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "no line for " << v.name;
    expect_variable(v, GetParam().fill, answers.substr(at, end - at));
    at = end + 2;
  }
  EXPECT_EQ(at, answers.size());
}

// Controls holding more than the writer takes: an edit box of 20000
// characters (the limit -1 lets the box hold 65535), a drop-down entry of
// 300, a multiple list with 200 entries all selected, past the 101
// positions the writer keeps by default.
TEST_P(HostTextsTest, WriterCutsControlsToItsLimits) {
  if (GetParam().fill == '\0') GTEST_SKIP() << "controls are the caller's, not the host's record";
  std::vector<std::string> many;
  for (int i = 0; i < 200; ++i) many.push_back("item" + std::to_string(1000 + i));
  write("MANY.LST", many);
  write("LONG.LST", {std::string(300, 'c')});
  write("D.DLG",
        {"DS,1,1,1,100,100,T", "EB,1,1,1,100,-1,3", "CL,2,1,1,50,50,C:\\LONG.LST", "LM,3,1,1,50,50,C:\\MANY.LST"});
  write("D.RES", {"H,T,C:\\OUT.TXT", "EB,1", "EL,1", "CL,2", "EL,1", "LM,3,C:\\MANY.LST", "EL,1", "SV,COMPANY,EB,1"});
  start();
  ASSERT_EQ(process(), 0);
  ventarw::answer_text(dlg(), 1, std::string(20000, 'e'));
  ventarw::answer_choice(dlg(), 2, std::string(300, 'c'));
  dlg().list_select(1003, 1);
  EXPECT_EQ(dialog(), 2);
  std::string expected = std::string(16382, 'e') + "\r\n" + std::string(119, 'c') + "\r\n";
  for (const std::string& item : many) expected += item + ",";
  EXPECT_EQ(read_bytes(folder.native("OUT.TXT")), expected + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(HostTexts, HostTextsTest, ::testing::ValuesIn(kTextCases),
                         [](const auto& row) { return std::string(row.param.id); });

}  // namespace
