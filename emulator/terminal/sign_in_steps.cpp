// The same fields as the blocking prompt: printable characters kept up to
// the field's length, Backspace takes one back, Enter ends it, an escape
// sequence is skipped whole, Ctrl-C or Ctrl-D hangs up, other bytes ignored.
#include "emulator/terminal/sign_in_steps.h"

#include "emulator/web/password_check.h"
#include "emulator/web/sign_in_check.h"

namespace ventarw::terminal {

namespace {

constexpr unsigned kTries = 3;
constexpr std::size_t kLongestUserId = 32;

}  // namespace

std::string SignInSteps::begin() { return "\r\nSign in with your user id and password.\r\n\r\nUser id: "; }

std::string SignInSteps::feed(std::string_view typed) {
  std::string out;
  if (state_ != State::Typing) return out;
  std::string& text = on_password_ ? password_ : user_;
  const std::size_t longest = on_password_ ? web::kMaxPasswordLength : kLongestUserId;
  const bool shown = !on_password_;
  for (const char ch : typed) {
    const auto c = static_cast<unsigned char>(ch);
    if (sequence_) {  // CSI: parameters, then one final byte
      sequence_ = c < 0x40 || c > 0x7e;
      continue;
    }
    if (escape_) {
      escape_ = false;
      sequence_ = c == '[' || c == 'O';
      continue;
    }
    if (c == 0x1b) {
      escape_ = true;
    } else if (c == '\r') {
      out += "\r\n";
      // A text longer than any field holds is no sign-in: it fails as a wrong one.
      if (too_long_) text.assign(longest + 1, 'x');
      field_done(out);
      return out;
    } else if (c == 0x08 || c == 0x7f) {
      if (!text.empty()) {
        text.pop_back();
        if (shown) out += "\b \b";
      }
    } else if (c == 0x03 || c == 0x04) {
      state_ = State::Over;  // Ctrl-C, Ctrl-D: the caller hangs up
      return {};
    } else if (c >= 0x20) {
      if (text.size() >= longest) {
        too_long_ = true;
        continue;
      }
      text.push_back(ch);
      if (shown) out.push_back(ch);
    }
  }
  return out;
}

void SignInSteps::field_done(std::string& out) {
  escape_ = sequence_ = too_long_ = false;
  if (!on_password_) {
    on_password_ = true;
    out += "Password: ";
    return;
  }
  on_password_ = false;
  state_ = State::Judging;
}

std::string SignInSteps::judged(const web::SignInResult& result) {
  if (state_ != State::Judging) return {};
  if (result.kind == web::SignInResult::Kind::Accepted) {
    accepted_ = result.user;
    state_ = State::Accepted;
    return {};
  }
  const std::string why =
      result.kind == web::SignInResult::Kind::Refused ? web::refusal_text(result) : "The user id or password is wrong.";
  user_.clear();
  password_.clear();
  if (++attempt_ >= kTries) {
    state_ = State::Over;
    return why + "\r\n\r\nGoodbye.\r\n";
  }
  state_ = State::Typing;
  return why + "\r\n\r\nUser id: ";
}

std::string SignInSteps::late() {
  state_ = State::Over;
  return "\r\nThe time to sign in is over.\r\n";
}

}  // namespace ventarw::terminal
