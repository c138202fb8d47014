// Listening sockets the service manager hands over (socket activation): the
// web, SSH and telnet listeners are taken by their names instead of bound.
#pragma once

#include "emulator/web/listen_address.h"

#include <map>
#include <optional>
#include <string>

namespace ventarw::web {

class ActivatedSockets {
 public:
  // Takes the sockets passed to this process (LISTEN_FDS, LISTEN_PID,
  // LISTEN_FDNAMES), and unsets those variables so that no child takes them.
  // Throws ServeError for a socket that is not a listening stream or whose
  // name is none of web, ssh, telnet.
  static ActivatedSockets take();

  // The socket of that name, and the address it listens on.
  struct Socket {
    int fd;
    ListenAddress at;
  };
  std::optional<Socket> named(const std::string& name) const;
  bool empty() const { return sockets_.empty(); }

 private:
  std::map<std::string, Socket> sockets_;
};

}  // namespace ventarw::web
