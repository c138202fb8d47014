// Two equal lines in a list file are two entries: a caller on the web or on
// a terminal may choose the second, or both in a list of several choices,
// and the host holds, and the module writes, what was chosen. Lists travel
// from each front end to the host by position, never by their text.
#include "emulator/terminal/dialog_state.h"
#include "emulator/web/caller_flow.h"
#include "emulator/web/dialog_form.h"
#include "tests/unit/engine/engine_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace ventarw;

class EqualEntries : public EngineTest {
 protected:
  void SetUp() override {
    // Sorted as the list box sorts them, so that the result script reads
    // them in the order the dialog shows.
    file("GAMES.LST", {"Chess", "Chess", "Go"});
    file("D.RES", {"D,T,C:\\OUT.TXT", "LM,1,C:\\GAMES.LST", "EL,1", "LB,2,C:\\GAMES.LST", "EL,1"});
    ASSERT_EQ(build({"DS,1,10,10,200,150,Games", "LM,1,10,10,80,45,C:\\GAMES.LST", "LB,2,100,10,80,45,C:\\GAMES.LST",
                     "BS,10,120,OK,OK", "BS,60,120,CANCEL,Cancel"}),
              0);
  }
  std::size_t index_of(int item) {
    const auto& items = dlg().items();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].id == 1000 + item) return i;
    ADD_FAILURE() << "no item " << item;
    return 0;
  }
  // What the host holds once the answers are in, and what the module writes.
  void close_with(const Answers& answers) {
    for (const auto& [item, value] : answers) apply_answer(dlg(), item, value, page);
    EXPECT_EQ(dlg().items()[index_of(1)].selection(), (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(dlg().items()[index_of(2)].selection(), (std::vector<std::uint16_t>{1}));
    dialog();
    EXPECT_EQ(bytes_of("OUT.TXT"), "Chess,Chess,\r\nChess\r\n");
  }

  CodePage page = CodePage::named("1252");
};

TEST_F(EqualEntries, TheWebsChoicesReachTheHostByPosition) {
  const web::FormFields fields = {
      {web::control_field(index_of(1)), "0"},
      {web::control_field(index_of(1)), "1"},
      {web::control_field(index_of(2)), "1"},
      {web::kCloseField, "1"},
  };
  web::RefusedTexts refused;
  const Answers answers = web::answers_from_form(dlg(), fields, page, refused);
  EXPECT_TRUE(refused.empty());
  close_with(answers);
}

TEST_F(EqualEntries, TheTerminalsChoicesReachTheHostByPosition) {
  terminal::DialogState state(dlg(), page);
  state.choose_entry(index_of(1), 0);
  state.choose_entry(index_of(1), 1);
  state.choose_entry(index_of(2), 1);
  std::optional<terminal::DialogState::Refusal> refused;
  const Answers answers = state.answers(page, refused);
  EXPECT_FALSE(refused);
  close_with(answers);
}

}  // namespace
