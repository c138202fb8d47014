// The registration example built by the questionnaire for caller 57 of its
// users.json on a scratch copy of its folder, ready to be shown on a
// terminal and closed with what the caller chose.
#pragma once

#include "emulator/terminal/terminal_view.h"
#include "tests/unit/engine/engine_fixture.h"

#include <string>

class RegistrationTest : public EngineTest {
 protected:
  void SetUp() override {
    folder.copy_in(BRENVIK_EXAMPLES "/registration", "");
    user.FIRST = "ann";
    user.LAST = "lee";
    user.CITY = "";
    store.save_user(user);
    ventarw::Settings settings;
    settings.system_name = "Harbour Lights BBS";
    settings.time_format = "HH:mm";
    store.save_settings(settings);
    start("C:\\REGISTER.DLG,C:\\REGISTER.RES");
    ASSERT_EQ(process(), 0);
  }

  // The place in the dialog's items of the control with this item number.
  std::size_t index_of(int item) {
    const auto& items = dlg().items();
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].id == 1000 + item) return i;
    ADD_FAILURE() << "no item " << item;
    return 0;
  }

  ventarw::terminal::TerminalView view(unsigned columns, unsigned rows,
                                       ventarw::terminal::Charset charset = ventarw::terminal::Charset::Utf8) {
    return ventarw::terminal::TerminalView(dlg(), "", page, {columns, rows, charset, true});
  }

  ventarw::CodePage page = ventarw::CodePage::named("1252");
};

// The screen as one text, for messages.
inline std::string shown(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}
