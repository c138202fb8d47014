// A caller's line over SSH (libssh in server mode): password sign-in, one
// session channel with a pseudo-terminal and a shell, window changes. A
// client gets no command, subsystem, forwarding or agent: only the dialog.
#pragma once

#include "emulator/terminal/byte_budget.h"
#include "emulator/terminal/line_io.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace ventarw::terminal {

struct SshLimits {
  std::size_t bytes_per_second = 4096;
  std::size_t byte_burst = 16384;
  std::chrono::seconds write_deadline{10};
  unsigned sign_in_tries = 3;  // passwords one connection may try
};

// One listener's host key, handed to each connection it accepts.
class SshHostKeys {
 public:
  explicit SshHostKeys(const std::string& key);
  ~SshHostKeys();
  SshHostKeys(const SshHostKeys&) = delete;
  SshHostKeys& operator=(const SshHostKeys&) = delete;
  // The connection's session takes the key; false when the library refuses.
  bool accept(ssh_session session, int fd);

 private:
  std::mutex mutex_;
  ssh_bind bind_ = nullptr;
};

class SshLine : public LineIo {
 public:
  // A user name and password: the user id, or nothing for a refusal.
  using SignIn = std::function<std::optional<std::uint32_t>(const std::string& user, const std::string& password)>;

  // Takes the connected socket (and closes it when destroyed).
  SshLine(int fd, SshHostKeys& keys, SshLimits limits);
  ~SshLine() override;
  SshLine(const SshLine&) = delete;
  SshLine& operator=(const SshLine&) = delete;

  // Key exchange, sign-in and the shell request, all before `deadline`;
  // gives the signed-in user id, or nothing.
  std::optional<std::uint32_t> open(const SignIn& sign_in, std::chrono::steady_clock::time_point deadline,
                                    const std::atomic<bool>& stopping);

  std::optional<std::string> read(std::chrono::milliseconds timeout) override;
  bool write(std::string_view bytes) override;
  TerminalTraits traits() const override { return traits_; }
  const char* kind() const override { return "SSH"; }

 private:
  static int on_password(ssh_session, const char* user, const char* password, void* self);
  static ssh_channel on_channel(ssh_session, void* self);
  static int on_pty(ssh_session, ssh_channel, const char* term, int width, int height, int, int, void* self);
  static int on_shell(ssh_session, ssh_channel, void* self);
  static int on_window(ssh_session, ssh_channel, int width, int height, int, int, void* self);
  static int on_data(ssh_session, ssh_channel, void* data, std::uint32_t size, int is_stderr, void* self);
  static void on_end(ssh_session, ssh_channel, void* self);
  bool poll(std::chrono::milliseconds timeout);
  bool live() const;

  int fd_;
  SshHostKeys& keys_;
  SshLimits limits_;
  ssh_session session_ = nullptr;
  ssh_event event_ = nullptr;
  ssh_channel channel_ = nullptr;
  ssh_server_callbacks_struct server_callbacks_{};
  ssh_channel_callbacks_struct channel_callbacks_{};
  const SignIn* sign_in_ = nullptr;
  ByteBudget budget_;
  TerminalTraits traits_;
  std::optional<std::uint32_t> user_;
  unsigned tries_ = 0;
  bool pty_ = false;
  bool shell_ = false;
  bool dropped_ = false;
  std::string in_;
};

}  // namespace ventarw::terminal
