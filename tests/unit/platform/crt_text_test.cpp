// Our DOS text layer beside the system C runtime's own text mode: where the
// text layer's rules and the runtime agree, the same bytes and the same lines
// come out. Built into the Windows unit programs only (Linux has no text
// mode to compare with); the cases where the two differ on purpose are
// pinned down as differences.
#include "platform/dos_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file of the test's own: the tests may run side by side.
std::string test_file() {
  return std::string("crt_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".tmp";
}

std::string bytes_of_file() {
  std::ifstream in(test_file(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string written_by_runtime(const std::string& text) {
  std::FILE* f = std::fopen(test_file().c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return bytes_of_file();
}

std::string written_by_layer(const std::string& text) {
  DosTextWriter w;
  EXPECT_TRUE(w.open(test_file().c_str(), DosTextWriter::Mode::Truncate));
  w.write(text.c_str());
  EXPECT_TRUE(w.close());
  return bytes_of_file();
}

void put_bytes(const std::string& bytes) { std::ofstream(test_file(), std::ios::binary) << bytes; }

// Every line fgets(500) gives, its line feed taken off, with the end flag
// after each read.
std::vector<std::string> lines_by_runtime() {
  std::vector<std::string> lines;
  std::FILE* f = std::fopen(test_file().c_str(), "r");
  char buffer[500];
  while (!std::feof(f)) {
    if (!std::fgets(buffer, sizeof buffer, f)) break;
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line + (std::feof(f) ? "|end" : ""));
  }
  std::fclose(f);
  return lines;
}

std::vector<std::string> lines_by_layer() {
  std::vector<std::string> lines;
  DosTextReader r;
  EXPECT_TRUE(r.open(test_file().c_str()));
  char buffer[500];
  while (!r.at_end()) {
    if (!r.read_line(buffer, sizeof buffer)) break;
    lines.push_back(std::string(buffer) + (r.at_end() ? "|end" : ""));
  }
  return lines;
}

TEST(RuntimeTextMode, WritesTheSameBytes) {
  for (const std::string text : {"a\nb", "\n\n", "no line feed", "tab\tand\fform", ""})
    EXPECT_EQ(written_by_layer(text), written_by_runtime(text)) << "text: " << text;
}

// An edit box's own CR LF: the runtime stores CR CR LF, the answer writer one CR LF.
TEST(RuntimeTextMode, CarriageReturnBeforeLineFeedIsStoredOnceOnPurpose) {
  EXPECT_EQ(written_by_runtime("one\r\ntwo"), "one\r\r\ntwo");
  EXPECT_EQ(written_by_layer("one\r\ntwo"), "one\r\ntwo");
}

TEST(RuntimeTextMode, ReadsTheSameLines) {
  const std::string cases[] = {
      "a\r\nb\r\n",  "a\nb", "x\x1ay\r\n", "", std::string(499, 'f') + "\r\nnext\r\n", std::string(600, 's') + "\r\n",
      "last\r\n\r\n"};
  for (const std::string& bytes : cases) {
    put_bytes(bytes);
    EXPECT_EQ(lines_by_layer(), lines_by_runtime()) << "bytes: " << bytes.substr(0, 40);
  }
}

// A carriage return without its line feed: DOS text files drop it, this
// runtime keeps it.
TEST(RuntimeTextMode, LoneCarriageReturnIsDroppedOnPurpose) {
  put_bytes("a\rb\r\n");
  EXPECT_EQ(lines_by_runtime(), (std::vector<std::string>{"a\rb"}));
  EXPECT_EQ(lines_by_layer(), (std::vector<std::string>{"ab"}));
}

}  // namespace
