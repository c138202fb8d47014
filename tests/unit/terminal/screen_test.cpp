// The grid and its renderer: clipping, the first draw against the updates
// after it (fed to a small terminal of the test's own, which must then show
// what a whole draw shows), the terminal's character set, and plain terminals.
#include "emulator/terminal/screen.h"

#include "emulator/terminal/charset.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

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

// A terminal as far as the renderer uses one: SGR kept as its text, the
// cursor moves, erase of the screen, the cursor's visibility, backspace, and
// UTF-8 characters, with a wrap pending after the last column.
class Terminal {
 public:
  Terminal(unsigned columns, unsigned rows) : columns_(columns), rows_(rows), cells_(columns * rows) {}

  void feed(const std::string& bytes) {
    const std::u32string characters = utf8_characters(bytes);
    for (std::size_t i = 0; i < characters.size(); ++i) {
      const char32_t c = characters[i];
      if (c == U'\b') {
        column_ = column_ > 0 ? column_ - 1 : 0;
        pending_ = false;
      } else if (c == U'\x1b') {
        ASSERT_LT(i + 1, characters.size());
        ASSERT_EQ(characters[++i], U'[');
        std::string parameters;
        while (++i < characters.size() && (characters[i] < 0x40 || characters[i] > 0x7e))
          parameters += static_cast<char>(characters[i]);
        ASSERT_LT(i, characters.size());
        sequence(parameters, static_cast<char>(characters[i]));
      } else {
        ASSERT_GE(c, U' ') << "no other control character is sent";
        if (pending_) {
          column_ = 0;
          ASSERT_LT(++row_, rows_) << "nothing scrolls";
          pending_ = false;
        }
        cells_[row_ * columns_ + column_] = {c, look_};
        if (column_ + 1 < columns_)
          ++column_;
        else
          pending_ = true;
      }
    }
  }

  // The screen as characters and the SGR each was written in.
  std::vector<std::pair<char32_t, std::string>> cells() const { return cells_; }
  Position cursor() const { return {column_, row_}; }
  bool visible() const { return visible_; }

 private:
  void sequence(const std::string& parameters, char final) {
    const auto count = [&] { return parameters.empty() ? 1u : static_cast<unsigned>(std::stoul(parameters)); };
    pending_ = false;
    switch (final) {
      case 'm':
        look_ = parameters;
        return;
      case 'H': {
        const std::size_t semicolon = parameters.find(';');
        row_ = parameters.empty() || semicolon == 0 ? 0 : static_cast<unsigned>(std::stoul(parameters)) - 1;
        column_ = semicolon == std::string::npos
                      ? 0
                      : static_cast<unsigned>(std::stoul(parameters.substr(semicolon + 1))) - 1;
        return;
      }
      case 'A':
        row_ -= std::min(row_, count());
        return;
      case 'B':
        row_ = std::min(rows_ - 1, row_ + count());
        return;
      case 'C':
        column_ = std::min(columns_ - 1, column_ + count());
        return;
      case 'D':
        column_ -= std::min(column_, count());
        return;
      case 'J':
        for (auto& cell : cells_) cell = {U' ', look_};
        return;
      case 'l':
      case 'h':
        visible_ = final == 'h';
        return;
      default:
        FAIL() << "an unknown sequence " << parameters << final;
    }
  }

  unsigned columns_, rows_;
  std::vector<std::pair<char32_t, std::string>> cells_;
  unsigned column_ = 0, row_ = 0;
  bool pending_ = false, visible_ = true;
  std::string look_ = "0";
};

// The terminal fed every update shows what one drawn from scratch shows.
void expect_same(const Terminal& updated, const Grid& grid, std::optional<Position> cursor, const std::string& id) {
  Renderer fresh(Charset::Utf8, true);
  Terminal whole(grid.columns(), grid.rows());
  whole.feed(fresh.render(grid, cursor));
  std::vector<std::pair<char32_t, std::string>> want = whole.cells(), got = updated.cells();
  // The bottom right cell is never written.
  want.back() = got.back();
  EXPECT_EQ(got, want) << id;
  EXPECT_EQ(updated.visible(), cursor.has_value()) << id;
  if (cursor) {
    EXPECT_EQ(updated.cursor(), *cursor) << id;
  }
}

TEST(Renderer, DrawsAllFirstThenOnlyWhatChangedReachedTheShortestWay) {
  Renderer renderer(Charset::Utf8, true);
  Grid grid(10, 3, Look::Screen);
  grid.text(0, 0, U"Hello", Look::Dialog);
  const std::string first = renderer.render(grid, Position{5, 0});
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(first.find("Hello"), std::string::npos);
  EXPECT_EQ(renderer.render(grid, Position{5, 0}), "") << "nothing changed";
  // Columns: what changes, the bytes that bring the terminal up to it.
  struct Case {
    const char* id;
    std::function<void(Grid&)> change;
    std::optional<Position> cursor;
    std::string bytes;
  };
  const Case kCases[] = {
      {"a key typed where the cursor is", [](Grid& g) { g.put(5, 0, U'!', Look::Dialog); }, Position{6, 0}, "!"},
      {"the cursor a column back", [](Grid&) {}, Position{5, 0}, "\b"},
      {"a cell three to the left", [](Grid& g) { g.put(2, 0, U'L', Look::Dialog); }, Position{3, 0}, "\x1b[3DL"},
      {"a look of its own", [](Grid& g) { g.put(3, 0, U'l', Look::FieldFocus); }, Position{4, 0}, "\x1b[0;30;43ml"},
      {"a row down", [](Grid& g) { g.put(4, 1, U'x', Look::FieldFocus); }, Position{5, 1}, "\x1b[Bx"},
      {"far off", [](Grid& g) { g.put(8, 2, U'Z', Look::FieldFocus); }, Position{0, 0}, "\x1b[3;9HZ\x1b[H"},
      {"no cursor", [](Grid&) {}, std::nullopt, "\x1b[?25l"},
  };
  Terminal terminal(10, 3);
  terminal.feed(first);
  for (const Case& c : kCases) {
    c.change(grid);
    const std::string update = renderer.render(grid, c.cursor);
    terminal.feed(update);
    expect_same(terminal, grid, c.cursor, c.id);
    EXPECT_EQ(update, c.bytes) << c.id;
  }
  renderer.invalidate();
  EXPECT_NE(renderer.render(grid, std::nullopt).find("\x1b[2J"), std::string::npos) << "after a resize";
}

TEST(Renderer, RandomUpdatesBringTheTerminalToTheGrid) {
  // Changes of every size anywhere, the last column and wide characters
  // included: the terminal fed the updates shows each grid as drawn whole.
  std::mt19937 random(25);
  constexpr Look kLooks[] = {Look::Screen, Look::Dialog, Look::Field, Look::FieldFocus, Look::Frame};
  constexpr char32_t kCharacters[] = {U' ', U'a', U'Z', U'\u00e9', U'\u2500', U'\u2502'};
  Renderer renderer(Charset::Utf8, true);
  Grid grid(17, 6, Look::Screen);
  Terminal terminal(17, 6);
  for (int round = 0; round < 300; ++round) {
    const int changes = static_cast<int>(random() % 12);
    for (int i = 0; i < changes; ++i) {
      const int column = static_cast<int>(random() % 17), row = static_cast<int>(random() % 6);
      const int run = 1 + static_cast<int>(random() % 6);
      const Look look = kLooks[random() % std::size(kLooks)];
      for (int k = 0; k < run; ++k) grid.put(column + k, row, kCharacters[random() % std::size(kCharacters)], look);
    }
    std::optional<Position> cursor;
    if (random() % 4 != 0) cursor = Position{static_cast<unsigned>(random() % 17), static_cast<unsigned>(random() % 6)};
    terminal.feed(renderer.render(grid, cursor));
    expect_same(terminal, grid, cursor, "round " + std::to_string(round));
    if (HasFailure()) break;
  }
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
