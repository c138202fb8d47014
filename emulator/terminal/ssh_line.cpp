// libssh's server callbacks, with the socket accepted by our own listener
// (so the caps are counted before a byte of SSH is spoken). The session is
// polled with a timeout, so the caller's session can keep its own clocks.
#include "emulator/terminal/ssh_line.h"

#include "emulator/terminal/terminal_type.h"

#include <unistd.h>

#include <thread>

namespace ventarw::terminal {

namespace {

constexpr std::size_t kMostUnread = 16384;
constexpr std::chrono::milliseconds kSignInPoll{200};

}  // namespace

SshHostKeys::SshHostKeys(const std::string& key) {
  ssh_key imported = nullptr;
  if (ssh_pki_import_privkey_base64(key.c_str(), nullptr, nullptr, nullptr, &imported) != SSH_OK)
    throw std::runtime_error("the SSH host key cannot be read");
  bind_ = ssh_bind_new();
  // The bind keeps the key it is given and frees it with itself.
  if (bind_ == nullptr || ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_IMPORT_KEY, imported) != SSH_OK) {
    ssh_key_free(imported);
    if (bind_ != nullptr) ssh_bind_free(bind_);
    throw std::runtime_error("the SSH host key cannot be used");
  }
}

SshHostKeys::~SshHostKeys() { ssh_bind_free(bind_); }

bool SshHostKeys::accept(ssh_session session, int fd) {
  std::lock_guard lock(mutex_);
  return ssh_bind_accept_fd(bind_, session, fd) == SSH_OK;
}

SshLine::SshLine(int fd, SshHostKeys& keys, SshLimits limits)
    : fd_(fd), keys_(keys), limits_(limits), budget_(limits.bytes_per_second, limits.byte_burst) {
  session_ = ssh_new();
}

SshLine::~SshLine() {
  if (event_ != nullptr) {
    ssh_event_remove_session(event_, session_);
    ssh_event_free(event_);
  }
  if (channel_ != nullptr) {
    if (ssh_channel_is_open(channel_) != 0 && !dropped_) {
      ssh_channel_request_send_exit_status(channel_, 0);
      ssh_channel_send_eof(channel_);
      ssh_channel_close(channel_);
    }
    ssh_channel_free(channel_);
  }
  if (session_ != nullptr) {
    ssh_disconnect(session_);
    ssh_free(session_);
  }
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::uint32_t> SshLine::open(const SignIn& sign_in, std::chrono::steady_clock::time_point deadline,
                                           const std::atomic<bool>& stopping) {
  if (session_ == nullptr) return std::nullopt;
  const auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  };
  long seconds = std::max<long>(1, static_cast<long>(std::chrono::ceil<std::chrono::seconds>(left()).count()));
  ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &seconds);
  if (!keys_.accept(session_, fd_)) return std::nullopt;
  fd_ = -1;  // the session's now: it closes the socket with itself
  sign_in_ = &sign_in;
  server_callbacks_.userdata = this;
  server_callbacks_.auth_password_function = &SshLine::on_password;
  server_callbacks_.channel_open_request_session_function = &SshLine::on_channel;
  ssh_callbacks_init(&server_callbacks_);
  ssh_set_server_callbacks(session_, &server_callbacks_);
  ssh_set_auth_methods(session_, SSH_AUTH_METHOD_PASSWORD);
  if (ssh_handle_key_exchange(session_) != SSH_OK) return std::nullopt;
  event_ = ssh_event_new();
  if (event_ == nullptr || ssh_event_add_session(event_, session_) != SSH_OK) return std::nullopt;
  while (!(user_ && shell_) && !dropped_ && !stopping) {
    if (left().count() <= 0) return std::nullopt;
    if (tries_ >= limits_.sign_in_tries && !user_) return std::nullopt;
    if (!poll(std::min(left(), kSignInPoll))) return std::nullopt;
  }
  sign_in_ = nullptr;
  if (!user_ || !shell_ || dropped_) return std::nullopt;
  seconds = static_cast<long>(limits_.write_deadline.count());
  ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &seconds);
  in_.clear();
  return user_;
}

int SshLine::on_password(ssh_session session, const char* user, const char* password, void* self) {
  auto& line = *static_cast<SshLine*>(self);
  if (line.sign_in_ == nullptr || line.user_ || line.tries_ >= line.limits_.sign_in_tries) return SSH_AUTH_DENIED;
  ++line.tries_;
  line.user_ = (*line.sign_in_)(user != nullptr ? user : "", password != nullptr ? password : "");
  if (line.user_) return SSH_AUTH_SUCCESS;
  if (line.tries_ >= line.limits_.sign_in_tries) {
    // The last try: the goodbye goes out before the refusal would, so the
    // client asks for no password that would never be checked.
    // (Bytes waiting to go first: the goodbye is written at once or lost
    // with the socket.)
    ssh_blocking_flush(session, 1000);
    ssh_session_set_disconnect_message(session, "Goodbye.");
    ssh_disconnect(session);
    line.dropped_ = true;
  }
  return SSH_AUTH_DENIED;
}

ssh_channel SshLine::on_channel(ssh_session session, void* self) {
  auto& line = *static_cast<SshLine*>(self);
  // One dialog, one channel.
  if (line.channel_ != nullptr || !line.user_) return nullptr;
  line.channel_ = ssh_channel_new(session);
  if (line.channel_ == nullptr) return nullptr;
  line.channel_callbacks_.userdata = self;
  line.channel_callbacks_.channel_pty_request_function = &SshLine::on_pty;
  line.channel_callbacks_.channel_shell_request_function = &SshLine::on_shell;
  line.channel_callbacks_.channel_pty_window_change_function = &SshLine::on_window;
  line.channel_callbacks_.channel_data_function = &SshLine::on_data;
  line.channel_callbacks_.channel_eof_function = &SshLine::on_end;
  line.channel_callbacks_.channel_close_function = &SshLine::on_end;
  ssh_callbacks_init(&line.channel_callbacks_);
  ssh_set_channel_callbacks(line.channel_, &line.channel_callbacks_);
  return line.channel_;
}

int SshLine::on_pty(ssh_session, ssh_channel, const char* term, int width, int height, int, int, void* self) {
  auto& line = *static_cast<SshLine*>(self);
  if (line.pty_) return SSH_ERROR;
  line.pty_ = true;
  // An SSH client's terminal takes UTF-8; its type says whether it has colours.
  line.traits_.colour = terminal_kind(term != nullptr ? term : "").colour;
  line.traits_.columns = clamp_columns(static_cast<unsigned>(std::max(width, 0)), line.traits_.columns);
  line.traits_.rows = clamp_rows(static_cast<unsigned>(std::max(height, 0)), line.traits_.rows);
  return SSH_OK;
}

int SshLine::on_shell(ssh_session, ssh_channel, void* self) {
  auto& line = *static_cast<SshLine*>(self);
  // The dialog needs a terminal to be drawn on.
  if (!line.pty_ || line.shell_) return SSH_ERROR;
  line.shell_ = true;
  return SSH_OK;
}

int SshLine::on_window(ssh_session, ssh_channel, int width, int height, int, int, void* self) {
  auto& line = *static_cast<SshLine*>(self);
  line.traits_.columns = clamp_columns(static_cast<unsigned>(std::max(width, 0)), line.traits_.columns);
  line.traits_.rows = clamp_rows(static_cast<unsigned>(std::max(height, 0)), line.traits_.rows);
  return SSH_OK;
}

int SshLine::on_data(ssh_session, ssh_channel, void* data, std::uint32_t size, int, void* self) {
  auto& line = *static_cast<SshLine*>(self);
  line.budget_.spend(size);
  const std::size_t room = kMostUnread - std::min(kMostUnread, line.in_.size());
  line.in_.append(static_cast<const char*>(data), std::min<std::size_t>(size, room));
  return static_cast<int>(size);
}

void SshLine::on_end(ssh_session, ssh_channel, void* self) { static_cast<SshLine*>(self)->dropped_ = true; }

bool SshLine::live() const {
  return !dropped_ && ssh_is_connected(session_) != 0 && (channel_ == nullptr || ssh_channel_is_open(channel_) != 0);
}

bool SshLine::poll(std::chrono::milliseconds timeout) {
  // A spent budget is waited out before the session is read again.
  if (const auto wait = budget_.wait(); wait.count() > 0) {
    std::this_thread::sleep_for(std::min(wait, timeout));
    return live();
  }
  if (ssh_event_dopoll(event_, static_cast<int>(std::max<long long>(timeout.count(), 0))) == SSH_ERROR) dropped_ = true;
  return live();
}

std::optional<std::string> SshLine::read(std::chrono::milliseconds timeout) {
  if (in_.empty() && !poll(timeout)) return std::nullopt;
  if (!live() && in_.empty()) return std::nullopt;
  std::string typed = std::move(in_);
  in_.clear();
  return typed;
}

bool SshLine::write(std::string_view bytes) {
  if (!live()) return false;
  while (!bytes.empty()) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 32768));
    if (ssh_channel_write(channel_, bytes.data(), piece) == SSH_ERROR) {
      dropped_ = true;
      return false;
    }
    bytes.remove_prefix(piece);
  }
  return true;
}

}  // namespace ventarw::terminal
