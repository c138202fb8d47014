// The SSH line's host key: an ed25519 key kept in a file with the board
// (beside its SQLite database, or the file --ssh-host-key names), made on the
// first start and used on every later one, so that callers' clients
// recognise the board. The file is the owner's alone.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ventarw::terminal {

inline constexpr const char* kHostKeyFile = "ventarw-ssh-host-key";

class HostKeyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The key file `where` names, or kHostKeyFile when `where` is a folder: read
// when there (refused when others may read or change it, or it holds no
// key), otherwise made with mode 0600. Nodes that start at once over one
// shared file agree on the key the first of them made. Gives the key in
// OpenSSH's private key form, for the SSH library to import.
std::string host_key(const std::filesystem::path& where);

// "SHA256:..." of the key, for the start line, so the sysop can tell callers.
std::string host_key_fingerprint(const std::string& key);

}  // namespace ventarw::terminal
