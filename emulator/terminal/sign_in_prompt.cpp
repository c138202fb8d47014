// Reading a typed field byte by byte: printable characters are kept up to
// the field's length, Backspace takes one back, Enter ends it, an escape
// sequence (an arrow key) is skipped whole, and every other byte is ignored.
#include "emulator/terminal/sign_in_prompt.h"

#include "emulator/web/password_check.h"
#include "emulator/web/sign_in_check.h"

namespace ventarw::terminal {

namespace {

constexpr unsigned kTries = 3;
constexpr std::size_t kLongestUserId = 32;
constexpr std::chrono::milliseconds kPoll{250};

enum class Field { Done, Gone, Late };

// What is typed into one field; `shown` echoes it back.
Field read_field(LineIo& line, bool shown, std::size_t longest, std::string& text,
                 std::chrono::steady_clock::time_point deadline, const std::atomic<bool>& stopping) {
  text.clear();
  bool escape = false, sequence = false, too_long = false;
  while (!stopping) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Field::Late;
    const std::optional<std::string> typed = line.read(std::min(left, kPoll));
    if (!typed) return Field::Gone;
    std::string echo;
    for (const char ch : *typed) {
      const auto c = static_cast<unsigned char>(ch);
      if (sequence) {  // CSI: parameters, then one final byte
        sequence = c < 0x40 || c > 0x7e;
        continue;
      }
      if (escape) {
        escape = false;
        sequence = c == '[' || c == 'O';
        continue;
      }
      if (c == 0x1b) {
        escape = true;
      } else if (c == '\r') {
        if (!line.write(echo + "\r\n")) return Field::Gone;
        // A text longer than any field holds is no sign-in: it fails as a wrong one.
        if (too_long) text.assign(longest + 1, 'x');
        return Field::Done;
      } else if (c == 0x08 || c == 0x7f) {
        if (!text.empty()) {
          text.pop_back();
          if (shown) echo += "\b \b";
        }
      } else if (c == 0x03 || c == 0x04) {
        return Field::Gone;  // Ctrl-C, Ctrl-D: the caller hangs up
      } else if (c >= 0x20) {
        if (text.size() >= longest) {
          too_long = true;
          continue;
        }
        text.push_back(ch);
        if (shown) echo.push_back(ch);
      }
    }
    if (!echo.empty() && !line.write(echo)) return Field::Gone;
  }
  return Field::Gone;
}

}  // namespace

std::optional<std::uint32_t> prompt_sign_in(LineIo& line, const SignInJudge& judge,
                                            std::chrono::steady_clock::time_point deadline,
                                            const std::atomic<bool>& stopping) {
  if (!line.write("\r\nSign in with your user id and password.\r\n")) return std::nullopt;
  for (unsigned attempt = 0; attempt < kTries; ++attempt) {
    std::string user, password;
    if (!line.write("\r\nUser id: ")) return std::nullopt;
    Field field = read_field(line, true, kLongestUserId, user, deadline, stopping);
    if (field == Field::Done) {
      if (!line.write("Password: ")) return std::nullopt;
      field = read_field(line, false, web::kMaxPasswordLength, password, deadline, stopping);
    }
    if (field == Field::Late) line.write("\r\nThe time to sign in is over.\r\n");
    if (field != Field::Done) return std::nullopt;
    const web::SignInResult result = judge(user, password);
    if (result.kind == web::SignInResult::Kind::Accepted) return result.user;
    const std::string why = result.kind == web::SignInResult::Kind::Refused ? web::refusal_text(result)
                                                                            : "The user id or password is wrong.";
    if (!line.write(why + "\r\n")) return std::nullopt;
  }
  line.write("\r\nGoodbye.\r\n");
  return std::nullopt;
}

}  // namespace ventarw::terminal
