// Reading and hashing passwords. The terminal's echo is restored however the
// reading ends; the password bytes never leave the wiped buffer except into
// the hash function.
#include "emulator/cli/password.h"

#include "emulator/cli/cli_error.h"

#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

namespace ventarw::cli {

namespace {

// Echo off on a terminal for as long as the guard lives.
class NoEcho {
 public:
  explicit NoEcho(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~NoEcho() {
    if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

void ask(Password& password, const char* prompt) {
  std::cerr << prompt << std::flush;
  NoEcho quiet(STDIN_FILENO);
  read_line_into(password, STDIN_FILENO);
  std::cerr << '\n';
}

}  // namespace

Password::~Password() { sodium_memzero(text_, sizeof text_); }

bool Password::operator==(const Password& other) const {
  return size_ == other.size_ && sodium_memcmp(text_, other.text_, size_) == 0;
}

// One line, without its line end (LF or CR LF), at most the capacity.
Password& read_line_into(Password& password, int fd) {
  password.size_ = 0;
  char c = 0;
  ssize_t got = 0;
  while ((got = read(fd, &c, 1)) == 1 && c != '\n') {
    if (password.size_ == kPasswordCapacity - 1) {
      sodium_memzero(password.text_, sizeof password.text_);
      password.size_ = 0;
      throw CliError("the password is longer than " + std::to_string(kPasswordCapacity - 1) + " characters");
    }
    password.text_[password.size_++] = c;
  }
  if (got < 0) throw CliError("the password cannot be read from standard input");
  if (password.size_ > 0 && password.text_[password.size_ - 1] == '\r') --password.size_;
  password.text_[password.size_] = '\0';
  return password;
}

Password& read_password(Password& password) {
  if (isatty(STDIN_FILENO)) {
    Password again;
    ask(password, "New password: ");
    ask(again, "Once more: ");
    if (!(password == again)) throw CliError("the two passwords differ; nothing was changed");
  } else {
    read_line_into(password, STDIN_FILENO);
  }
  if (password.size() == 0) throw CliError("no password given; nothing was changed");
  return password;
}

std::string hash_password(const Password& password) {
  if (sodium_init() < 0) throw CliError("the password hash library cannot start");
  char hash[crypto_pwhash_STRBYTES] = {};
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw CliError("not enough memory to hash the password");
  return std::string(hash);
}

}  // namespace ventarw::cli
