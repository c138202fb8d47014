// The few socket calls the lines make: waiting for bytes, sending all of a
// buffer within a deadline, and the peer's address as text.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace ventarw::terminal {

// True when the socket has bytes (or its end) within `timeout`.
bool wait_readable(int fd, std::chrono::milliseconds timeout);
// Sends every byte, waiting at most `deadline` in all for the peer to take them.
bool send_all(int fd, std::string_view bytes, std::chrono::milliseconds deadline);
// "192.0.2.1", "2001:db8::1": the socket's peer; empty when it has none.
std::string peer_address(int fd);

}  // namespace ventarw::terminal
