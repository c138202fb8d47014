// The line's own clocks as the caller sees them: how long before an idle
// line closes the warning comes, and the warning standing on the status
// line of the dialog until the next key, sent as the cells it changes.
#include "tests/unit/terminal/registration_fixture.h"

#include "emulator/terminal/terminal_session.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace ventarw::terminal;

TEST(IdleWarning, ComesAMinuteBeforeOrForTheWholeIdleTimeWhenThatIsShorter) {
  // Columns: idle time, how long before its end the caller is warned.
  const std::pair<std::chrono::seconds, std::chrono::seconds> kCases[] = {
      {30min, 60s}, {2min, 60s}, {60s, 60s}, {3s, 3s}, {1s, 1s},
  };
  for (const auto& [idle, lead] : kCases) EXPECT_EQ(idle_warning_lead(idle), lead) << idle.count() << " s";
}

TEST_F(RegistrationTest, TheIdleWarningStandsOnTheStatusLineUntilTheNextKey) {
  TerminalView v = view(80, 24);
  v.render();
  v.warn(U"No key for a while: this line closes in 60 seconds unless you press one.");
  const std::string warned = v.render();
  EXPECT_EQ(v.screen_lines()[23], " No key for a while: this line closes in 60 seconds unless you press one.");
  // Only the status line is written, not the whole screen again.
  EXPECT_EQ(warned.find("\x1b[2J"), std::string::npos);
  EXPECT_LT(warned.size(), 200u);
  v.input("x");
  EXPECT_EQ(v.screen_lines()[23].rfind(" Tab: next item", 0), 0u) << v.screen_lines()[23];
}

}  // namespace
