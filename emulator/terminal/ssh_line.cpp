// libssh's server in non-blocking mode, with the socket accepted by our own
// listener (so the caps are counted before a byte of SSH is spoken): the
// loop says when the socket is ready, and the session's messages are taken
// as they come, a password's answer given once the sign-in has judged it.
#include "emulator/terminal/ssh_line.h"

#include "emulator/terminal/terminal_type.h"

#include <unistd.h>

#include <algorithm>

namespace ventarw::terminal {

namespace {

constexpr std::size_t kMostUnread = 16384;
constexpr std::size_t kLongestWrite = 32768;
// Room an empty output buffer keeps between screens.
constexpr std::size_t kKeptRoom = 1024;
// How long the goodbye may take to go out before the connection closes.
constexpr int kGoodbyeFlushMs = 100;

// The message's fields. libssh marks these accessors deprecated in favour of
// its callbacks, but a callback must answer a password at once, and the
// sign-in answers later (from the host thread): only a message can wait.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
const char* password_of(ssh_message m) { return ssh_message_auth_password(m); }
int width_of(ssh_message m) { return ssh_message_channel_request_pty_width(m); }
int height_of(ssh_message m) { return ssh_message_channel_request_pty_height(m); }
const char* term_of(ssh_message m) { return ssh_message_channel_request_pty_term(m); }
#pragma GCC diagnostic pop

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
  // Connections share the one bind, so they are accepted one at a time.
  std::lock_guard lock(mutex_);
  return ssh_bind_accept_fd(bind_, session, fd) == SSH_OK;
}

SshLine::SshLine(int fd, SshHostKeys& keys, SshLimits limits)
    : fd_(fd), keys_(keys), limits_(limits), budget_(limits.bytes_per_second, limits.byte_burst) {
  session_ = ssh_new();
}

SshLine::~SshLine() {
  if (asked_message_ != nullptr) ssh_message_free(asked_message_);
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

bool SshLine::start() {
  if (session_ == nullptr) return false;
  if (!keys_.accept(session_, fd_)) return false;
  socket_ = fd_;
  fd_ = -1;  // the session's now: it closes the socket with itself
  ssh_set_blocking(session_, 0);
  ssh_set_auth_methods(session_, SSH_AUTH_METHOD_PASSWORD);
  return ready();
}

bool SshLine::ready() {
  if (dropped_) return false;
  if (!exchanged_) {
    const int rc = ssh_handle_key_exchange(session_);
    if (rc == SSH_AGAIN) return true;
    if (rc != SSH_OK) {
      dropped_ = true;
      return false;
    }
    exchanged_ = true;
    // The session's own poll, run when the socket is ready, so that the
    // library hears of both directions (it sends only after it saw POLLOUT).
    event_ = ssh_event_new();
    if (event_ == nullptr || ssh_event_add_session(event_, session_) != SSH_OK) {
      dropped_ = true;
      return false;
    }
  } else if (ssh_event_dopoll(event_, 0) == SSH_ERROR) {
    dropped_ = true;
  }
  // Taking the messages reads what the socket holds; channel data comes to on_data meanwhile.
  while (!dropped_) {
    ssh_message message = ssh_message_get(session_);
    if (message == nullptr) break;
    handle(message);
  }
  if (ssh_get_status(session_) & (SSH_CLOSED | SSH_CLOSED_ERROR)) dropped_ = true;
  send_waiting();
  return live();
}

void SshLine::flush() { ready(); }

std::uint32_t SshLine::wanted() const {
  std::uint32_t events = 0;
  if (session_ != nullptr && socket_ >= 0 && (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0) events |= 0x004;
  return events;
}

void SshLine::handle(ssh_message message) {
  const int type = ssh_message_type(message);
  const int subtype = ssh_message_subtype(message);
  bool answered = false;
  if (type == SSH_REQUEST_AUTH && subtype == SSH_AUTH_METHOD_PASSWORD && asked_message_ == nullptr && !user_ &&
      tries_ < limits_.sign_in_tries) {
    ++tries_;
    const char* user = ssh_message_auth_user(message);
    const char* password = password_of(message);
    asked_ = Asked{user != nullptr ? user : "", password != nullptr ? password : ""};
    asked_message_ = message;
    return;  // answered by judged()
  }
  if (type == SSH_REQUEST_AUTH) ssh_message_auth_set_methods(message, SSH_AUTH_METHOD_PASSWORD);
  if (type == SSH_REQUEST_CHANNEL_OPEN && subtype == SSH_CHANNEL_SESSION && user_ && channel_ == nullptr) {
    // One dialog, one channel.
    channel_ = ssh_message_channel_request_open_reply_accept(message);
    if (channel_ != nullptr) {
      channel_callbacks_.userdata = this;
      channel_callbacks_.channel_data_function = &SshLine::on_data;
      channel_callbacks_.channel_eof_function = &SshLine::on_end;
      channel_callbacks_.channel_close_function = &SshLine::on_end;
      ssh_callbacks_init(&channel_callbacks_);
      ssh_set_channel_callbacks(channel_, &channel_callbacks_);
    }
    answered = true;
  } else if (type == SSH_REQUEST_CHANNEL && channel_ != nullptr &&
             ssh_message_channel_request_channel(message) == channel_) {
    answered = channel_request(message, subtype);
  }
  if (!answered) ssh_message_reply_default(message);
  ssh_message_free(message);
}

bool SshLine::channel_request(ssh_message message, int subtype) {
  const auto sized = [&] {
    traits_.columns = clamp_columns(static_cast<unsigned>(std::max(width_of(message), 0)), traits_.columns);
    traits_.rows = clamp_rows(static_cast<unsigned>(std::max(height_of(message), 0)), traits_.rows);
  };
  if (subtype == SSH_CHANNEL_REQUEST_PTY && !pty_) {
    pty_ = true;
    // An SSH client's terminal takes UTF-8; its type says whether it has colours.
    const char* term = term_of(message);
    traits_.colour = terminal_kind(term != nullptr ? term : "").colour;
    sized();
  } else if (subtype == SSH_CHANNEL_REQUEST_SHELL && pty_ && !shell_) {
    // The dialog needs a terminal to be drawn on.
    shell_ = true;
  } else if (subtype == SSH_CHANNEL_REQUEST_WINDOW_CHANGE) {
    sized();
  } else {
    return false;
  }
  ssh_message_channel_request_reply_success(message);
  return true;
}

std::optional<SshLine::Asked> SshLine::asked() { return std::exchange(asked_, std::nullopt); }

void SshLine::judged(std::optional<std::uint32_t> user) {
  ssh_message message = std::exchange(asked_message_, nullptr);
  if (message == nullptr) return;
  if (user) {
    user_ = user;
    ssh_message_auth_reply_success(message, 0);
  } else if (tries_ >= limits_.sign_in_tries) {
    // The last try: the goodbye goes out in place of the refusal, so the
    // client asks for no password that would never be checked.
    ssh_blocking_flush(session_, kGoodbyeFlushMs);
    ssh_session_set_disconnect_message(session_, "Goodbye.");
    ssh_disconnect(session_);
    dropped_ = true;
  } else {
    ssh_message_auth_set_methods(message, SSH_AUTH_METHOD_PASSWORD);
    ssh_message_reply_default(message);
  }
  ssh_message_free(message);
  if (!dropped_) send_waiting();
}

int SshLine::on_data(ssh_session, ssh_channel, void* data, std::uint32_t size, int, void* self) {
  auto& line = *static_cast<SshLine*>(self);
  // The full size is charged, even for bytes dropped below, so flooding still slows the caller's
  // line.
  line.budget_.spend(size);
  // With 16000 bytes unread and 1000 arriving, 384 are kept and 616 dropped.
  const std::size_t room = kMostUnread - std::min(kMostUnread, line.in_.size());
  line.in_.append(static_cast<const char*>(data), std::min<std::size_t>(size, room));
  // Reports every byte as taken, so libssh does not hold the dropped ones and offer them again.
  return static_cast<int>(size);
}

void SshLine::on_end(ssh_session, ssh_channel, void* self) { static_cast<SshLine*>(self)->dropped_ = true; }

bool SshLine::live() const {
  // A line without a channel counts as live, as open polls before one exists.
  return !dropped_ && ssh_is_connected(session_) != 0 && (channel_ == nullptr || ssh_channel_is_open(channel_) != 0);
}

ByteBudget::Clock::time_point SshLine::readable_at() { return ByteBudget::Clock::now() + budget_.wait(); }

std::string SshLine::typed() { return std::exchange(in_, std::string()); }

void SshLine::put(std::string_view bytes) {
  if (!live() || channel_ == nullptr) return;
  out_.append(bytes);
  send_waiting();
}

void SshLine::send_waiting() {
  // As much as the client's window takes; the rest when it grows.
  while (!out_.empty() && channel_ != nullptr && !dropped_) {
    const std::size_t window = ssh_channel_window_size(channel_);
    if (window == 0) break;
    const auto piece = static_cast<std::uint32_t>(std::min({out_.size(), window, kLongestWrite}));
    const int sent = ssh_channel_write(channel_, out_.data(), piece);
    if (sent == SSH_ERROR) {
      dropped_ = true;
      out_.clear();
      return;
    }
    if (sent <= 0) break;
    out_.erase(0, static_cast<std::size_t>(sent));
  }
  // An idle line keeps no room for a whole screen it sent long ago.
  if (out_.empty() && out_.capacity() > kKeptRoom) std::string().swap(out_);
}

bool SshLine::output_waits() const {
  return !out_.empty() || (session_ != nullptr && (ssh_get_poll_flags(session_) & SSH_WRITE_PENDING) != 0);
}

}  // namespace ventarw::terminal
