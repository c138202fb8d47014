// A caller's line over SSH (libssh in server mode): password sign-in, one
// session channel with a pseudo-terminal and a shell, window changes. A
// client gets no command, subsystem, forwarding or agent: only the dialog.
#pragma once

#include "emulator/terminal/byte_budget.h"
#include "emulator/terminal/terminal_view.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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

class SshLine {
 public:
  // A password a client asked to sign in with, for the sign-in to judge.
  struct Asked {
    std::string user;
    std::string password;
  };

  // Takes the connected socket (and closes it when destroyed).
  SshLine(int fd, SshHostKeys& keys, SshLimits limits);
  ~SshLine();
  SshLine(const SshLine&) = delete;
  SshLine& operator=(const SshLine&) = delete;

  // Hands the socket to the session and starts the key exchange; false
  // when the library refuses it.
  bool start();
  // The socket is ready: the key exchange, the client's messages and its
  // keys, as far as they have come. False when the line dropped.
  bool ready();
  // Bytes waiting in the library go out as the socket takes them.
  void flush();
  // EPOLLOUT while the library holds bytes for the socket.
  std::uint32_t wanted() const;

  // A password to judge, once (no other is taken until judged).
  std::optional<Asked> asked();
  // The judge's answer: the user id, or nothing for a refusal (the last
  // try's refusal is a goodbye, and the line drops).
  void judged(std::optional<std::uint32_t> user);
  bool waiting_for_judge() const { return asked_message_ != nullptr; }
  // Signed in, with a pseudo-terminal and a shell: the dialog may start.
  bool opened() const { return user_ && shell_ && !dropped_; }
  std::optional<std::uint32_t> user() const { return user_; }
  bool tries_spent() const { return tries_ >= limits_.sign_in_tries && !user_ && asked_message_ == nullptr; }

  void put(std::string_view bytes);
  bool output_waits() const;
  std::string typed();
  ByteBudget::Clock::time_point readable_at();
  bool may_read() { return budget_.wait().count() == 0; }
  TerminalTraits traits() const { return traits_; }
  bool dropped() const { return !live(); }
  int fd() const { return socket_ >= 0 ? socket_ : fd_; }
  static constexpr const char* kind() { return "SSH"; }

 private:
  static int on_data(ssh_session, ssh_channel, void* data, std::uint32_t size, int is_stderr, void* self);
  static void on_end(ssh_session, ssh_channel, void* self);
  void handle(ssh_message message);
  bool channel_request(ssh_message message, int subtype);
  void send_waiting();
  bool live() const;

  int fd_;
  int socket_ = -1;  // the session's socket once it took it
  SshHostKeys& keys_;
  SshLimits limits_;
  ssh_session session_ = nullptr;
  ssh_event event_ = nullptr;
  ssh_channel channel_ = nullptr;
  ssh_channel_callbacks_struct channel_callbacks_{};
  ByteBudget budget_;
  TerminalTraits traits_;
  std::optional<std::uint32_t> user_;
  std::optional<Asked> asked_;
  ssh_message asked_message_ = nullptr;
  unsigned tries_ = 0;
  bool exchanged_ = false;
  bool pty_ = false;
  bool shell_ = false;
  bool dropped_ = false;
  std::string in_;   // what the caller typed, not yet taken
  std::string out_;  // for the caller's screen, beyond the window
};

}  // namespace ventarw::terminal
