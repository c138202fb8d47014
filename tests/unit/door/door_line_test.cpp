// The door's line: which inherited descriptors are a caller's socket (a host
// that gives standard I/O still writes a handle), and a plain socket line
// that gives the caller's bytes, nothing on a quiet line, and the drop.
#include "emulator/terminal/door_line.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using ventarw::terminal::is_open_socket;
using ventarw::terminal::socket_line;
using ventarw::terminal::TerminalTraits;

TEST(DoorLine, OnlyAnOpenStreamSocketIsTheCallersLine) {
  int stream[2], datagram[2], piped[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, stream), 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_DGRAM, 0, datagram), 0);
  ASSERT_EQ(::pipe(piped), 0);
  const int closed = ::dup(piped[0]);
  ::close(closed);
  // Columns: what the descriptor is, the descriptor, whether it is the line.
  const struct {
    const char* what;
    long fd;
    bool line;
  } cases[] = {
      {"a stream socket", stream[0], true}, {"a datagram socket", datagram[0], false},
      {"a pipe", piped[0], false},          {"a closed descriptor", closed, false},
      {"-1, as hosts write it", -1, false}, {"past any descriptor", 1L << 40, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_open_socket(c.fd), c.line) << c.what;
  for (const int fd : {stream[0], stream[1], datagram[0], datagram[1], piped[0], piped[1]}) ::close(fd);
}

TEST(DoorLine, APlainSocketGivesBytesThenTheDrop) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const auto line = socket_line(pair[0], false, TerminalTraits{});
  EXPECT_EQ(line->read(std::chrono::milliseconds{1}), std::string());
  ASSERT_EQ(::write(pair[1], "ab\r", 3), 3);
  EXPECT_EQ(line->read(std::chrono::seconds{10}), std::string("ab\r"));
  EXPECT_TRUE(line->write("screen"));
  char got[16] = {};
  EXPECT_EQ(::read(pair[1], got, sizeof got), 6);
  ::close(pair[1]);
  EXPECT_EQ(line->read(std::chrono::seconds{10}), std::nullopt);
  EXPECT_FALSE(line->write("more"));
}

}  // namespace
