// The grid and its renderer: clipping, the first draw against the updates
// after it, the terminal's character set, and plain terminals.
#include "emulator/terminal/screen.h"

#include <gtest/gtest.h>

namespace {

using namespace ventarw::terminal;

TEST(Grid, ClipsWritingOnEverySide) {
  Grid grid(6, 3, Look::Screen);
  grid.text(-2, 0, U"abcdefgh", Look::Dialog);  // starts left of the grid, runs past its right
  grid.text(4, 1, U"xyz", Look::Dialog);
  grid.text(0, -1, U"above", Look::Dialog);
  grid.text(0, 3, U"below", Look::Dialog);
  grid.frame(3, 2, 10, 5, Look::Frame);   // mostly off the grid
  grid.put(1, 2, U'\x1b', Look::Dialog);  // a control character shows as a blank
  grid.put(2, 2, U'\u00e9', Look::Dialog);
  EXPECT_EQ(grid.lines(), (std::vector<std::string>{"cdefgh", "    xy", "  \u00e9\u250c\u2500\u2500"}));
}

// The bytes written for the cell characters alone, without the sequences.
std::string text_of(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') {
      out += bytes[i];
      continue;
    }
    ++i;
    if (i < bytes.size() && bytes[i] == '[') {
      while (i + 1 < bytes.size() && !(bytes[i + 1] >= 0x40 && bytes[i + 1] <= 0x7e)) ++i;
      ++i;
    }
  }
  return out;
}

TEST(Renderer, DrawsAllFirstThenOnlyWhatChanged) {
  Renderer renderer(Charset::Utf8, true);
  Grid grid(10, 3, Look::Screen);
  grid.text(0, 0, U"Hello", Look::Dialog);
  const std::string first = renderer.render(grid, Position{5, 0});
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(first.find("Hello"), std::string::npos);
  EXPECT_EQ(renderer.render(grid, Position{5, 0}), "") << "nothing changed";
  grid.put(1, 0, U'a', Look::Dialog);
  grid.put(8, 2, U'Z', Look::Dialog);
  const std::string update = renderer.render(grid, Position{2, 0});
  EXPECT_EQ(update.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(text_of(update), "aZ");
  EXPECT_NE(update.find("\x1b[1;2H"), std::string::npos) << "to the changed cell";
  EXPECT_NE(update.find("\x1b[3;9H"), std::string::npos);
  EXPECT_EQ(update.substr(update.size() - 12), "\x1b[1;3H\x1b[?25h") << "the cursor where the caller types";
  // A cursor move alone moves the cursor.
  EXPECT_EQ(renderer.render(grid, Position{0, 1}), "\x1b[2;1H\x1b[?25h");
  renderer.invalidate();
  EXPECT_NE(renderer.render(grid, std::nullopt).find("\x1b[2J"), std::string::npos) << "after a resize";
}

TEST(Renderer, WritesTheTerminalsCharacterSetAndPlainLooks) {
  // Columns: id, character set, colours, cell text, the bytes of its characters.
  struct Case {
    const char* id;
    Charset charset;
    bool colour;
    std::u32string text;
    std::string bytes;
  };
  const Case kCases[] = {
      // clang-format off
      {"utf-8",          Charset::Utf8,  true,  U"Caf\u00e9\u2500\u20ac", "Caf\xC3\xA9\xE2\x94\x80\xE2\x82\xAC"},
      {"cp437 letters",  Charset::Cp437, true,  U"Caf\u00e9 Z\u00fcrich", "Caf\x82 Z\x81rich"},
      {"cp437 boxes",    Charset::Cp437, true,  U"\u250c\u2500\u2510\u2502\u2591\u2588", "\xDA\xC4\xBF\xB3\xB0\xDB"},
      {"cp437 lacks",    Charset::Cp437, false, U"\u20ac\u0416\u25bc", "???"},
      // clang-format on
  };
  for (const Case& c : kCases) {
    Renderer renderer(c.charset, c.colour);
    Grid grid(static_cast<unsigned>(c.text.size()) + 1, 2, Look::Screen);
    grid.text(0, 0, c.text, Look::FieldFocus);
    const std::string out = renderer.render(grid, std::nullopt);
    EXPECT_NE(out.find(c.bytes), std::string::npos) << c.id;
    // Without colours a look is inverse video and bold at most.
    EXPECT_EQ(out.find("\x1b[0;30;43m") != std::string::npos, c.colour) << c.id;
    if (!c.colour) {
      EXPECT_NE(out.find("\x1b[0;1;7m"), std::string::npos) << c.id;
    }
  }
}

TEST(Renderer, NeverWritesTheBottomRightCell) {
  // Writing it scrolls some terminals by a line.
  Renderer renderer(Charset::Utf8, false);
  Grid grid(3, 2, Look::Screen);
  grid.text(0, 1, U"abc", Look::Dialog);
  const std::string out = renderer.render(grid, std::nullopt);
  EXPECT_NE(out.find("ab"), std::string::npos);
  EXPECT_EQ(out.find('c'), std::string::npos);
}

}  // namespace
