// The handing-over is libsystemd's own reading of the variables
// (sd_listen_fds_with_names), so that its rules (the process id check, the
// first descriptor, names) are the manager's.
#include "emulator/web/activated_sockets.h"

#include "emulator/web/serve.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <systemd/sd-daemon.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace ventarw::web {

namespace {

// The names a socket unit may give (FileDescriptorName=).
constexpr std::array<std::string_view, 3> kNames{"web", "ssh", "telnet"};

// Gives nullopt when getsockname fails or the family is neither IPv4 nor IPv6; take() relies on
// this to turn away a Unix stream socket, which its AF_UNSPEC check lets through.
std::optional<ListenAddress> address_of(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return std::nullopt;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
    // The port is stored in network byte order, hence ntohs.
    return ListenAddress{text, ntohs(in.sin_port)};
  }
  if (address.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
    return ListenAddress{text, ntohs(in6.sin6_port)};
  }
  return std::nullopt;
}

}  // namespace

ActivatedSockets ActivatedSockets::take() {
  ActivatedSockets taken;
  char** names = nullptr;
  // The 1 unsets the variables once read, so a second call finds none; 0 means nothing was passed
  // and leaves the map empty.
  const int count = sd_listen_fds_with_names(1, &names);
  if (count < 0) throw ServeError("cannot take the sockets the service manager passed");
  std::string error;
  // The loop goes on after a bad socket, so that each descriptor is still marked close-on-exec;
  // only the first error is kept.
  for (int i = 0; i < count; ++i) {
    // Descriptors are consecutive from 3: with three sockets, i = 2 is descriptor 5.
    const int fd = SD_LISTEN_FDS_START + i;
    // Copied, because the array is freed below; a missing name becomes "unknown", which kNames
    // lacks, so it is refused.
    const std::string name = names != nullptr && names[i] != nullptr ? names[i] : "unknown";
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    bool known = false;
    for (const std::string_view n : kNames) known = known || n == name;
    const std::optional<ListenAddress> at = address_of(fd);
    if (error.empty() && !known)
      error = "a socket passed by the service manager is named \"" + name +
              "\"; serve takes sockets named web, ssh or telnet (FileDescriptorName=)";
    else if (error.empty() && (sd_is_socket(fd, AF_UNSPEC, SOCK_STREAM, 1) <= 0 || !at))
      error = "the socket named " + name + " is not a listening TCP socket";
    else if (error.empty() && taken.sockets_.contains(name))
      error = "two sockets are named " + name;
    else if (error.empty())
      taken.sockets_.emplace(name, Socket{fd, *at});
  }
  // libsystemd leaves both the strings and the array to the caller, so they are freed before the
  // throw below.
  if (names != nullptr) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
  }
  if (!error.empty()) throw ServeError(error);
  return taken;
}

// The copy carries the same descriptor number, not a duplicate: closing it closes the socket for
// every holder.
std::optional<ActivatedSockets::Socket> ActivatedSockets::named(const std::string& name) const {
  const auto found = sockets_.find(name);
  if (found == sockets_.end()) return std::nullopt;
  return found->second;
}

}  // namespace ventarw::web
