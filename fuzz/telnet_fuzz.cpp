// Fuzz target: a telnet line's protocol over the bytes a client sends, the
// option negotiation and the typed data alike, through the line's own
// handling of the library's events, without a socket (the line is given
// none: what it would send fails, as to a client gone).
//
// Input: one byte (bit 0: the server asks for its options first, as a line
// does; bits 1-7 with the next bit: a piece length of 1 to 256), then the
// client's bytes, handed over in pieces of that length as reads would.
// Checks: the typed bytes never hold a LF (Enter comes as one CR) and are no
// more than the bytes sent; without any IAC byte they are exactly the bytes
// sent with CR LF and CR NUL read as CR and a lone LF as CR; a window size
// stays within what a screen can be, a terminal type within 64 bytes; a
// dropped line reads nothing.
#include "emulator/terminal/telnet_line.h"
#include "emulator/terminal/terminal_type.h"
#include "fuzz/fuzz_input.h"

#include <string>
#include <string_view>

namespace {

using ventarw::terminal::TelnetLine;

// What a caller typed, by the line's rules for Enter, for bytes without IAC.
std::string typed_model(std::string_view sent) {
  std::string typed;
  bool after_cr = false;
  for (const char c : sent) {
    const bool was_cr = after_cr;
    after_cr = c == '\r';
    if (was_cr && (c == '\n' || c == '\0')) continue;
    typed += c == '\n' ? '\r' : c;
  }
  return typed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool offer = (data[0] & 1) != 0;
  const std::size_t piece = ((data[0] >> 1) | (data[1] & 1) << 7) + 1;
  const std::string_view sent(reinterpret_cast<const char*>(data + 2), size - 2);

  TelnetLine line(-1, ventarw::terminal::TelnetLimits{});
  if (offer) line.offer();
  std::string typed;
  bool dropped = false;
  for (std::size_t at = 0; at < sent.size() && !dropped; at += piece) {
    dropped = !line.take(sent.substr(at, piece));
    const std::optional<std::string> read = line.read(std::chrono::milliseconds{0});
    FUZZ_CHECK(read.has_value() != dropped);
    if (read) typed += *read;
  }
  FUZZ_CHECK(typed.find('\n') == std::string::npos);
  FUZZ_CHECK(typed.size() <= sent.size());
  if (!dropped && sent.find('\xFF') == std::string_view::npos) FUZZ_CHECK(typed == typed_model(sent));

  const ventarw::terminal::TerminalTraits traits = line.traits();
  FUZZ_CHECK(ventarw::terminal::clamp_columns(traits.columns, 0) == traits.columns);
  FUZZ_CHECK(ventarw::terminal::clamp_rows(traits.rows, 0) == traits.rows);
  FUZZ_CHECK(line.terminal_type().size() <= 64);
  return 0;
}
