// Passwords for `ventarw users passwd`: read without echo from a terminal
// (twice, to catch a typing slip) or as one line from a pipe, held in a
// buffer that is wiped when it goes, and stored only as an Argon2id hash.
#pragma once

#include <cstddef>
#include <string>

namespace ventarw::cli {

// Characters a password may have; a longer line is refused.
inline constexpr std::size_t kPasswordCapacity = 1024;

class Password {
 public:
  Password() = default;
  ~Password();
  Password(const Password&) = delete;
  Password& operator=(const Password&) = delete;

  const char* data() const { return text_; }
  std::size_t size() const { return size_; }
  bool operator==(const Password& other) const;

 private:
  friend Password& read_line_into(Password& password, int fd);
  char text_[kPasswordCapacity] = {};
  std::size_t size_ = 0;
};

// From standard input: a terminal is asked twice with echo off; anything else
// gives one line. An empty password is refused.
Password& read_password(Password& password);

// crypto_pwhash_str with Argon2id and the interactive limits.
std::string hash_password(const Password& password);

}  // namespace ventarw::cli
