// The telnet sign-in of prompt_sign_in as steps for an event loop: bytes
// typed go in as they come, the echo comes out, and when a user id and a
// password are complete the loop has them judged and hands back the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ventarw::web {
struct SignInResult;
}

namespace ventarw::terminal {

class SignInSteps {
 public:
  enum class State {
    Typing,    // a field is being typed
    Judging,   // user() and password() wait for judged()
    Accepted,  // accepted() holds the user id
    Over,      // hung up, three failed, or late
  };

  // The greeting and the first prompt.
  std::string begin();
  // What the caller typed: the echo (and the next prompt). Bytes after an
  // Enter in the same piece belong to no field, as with the blocking prompt.
  std::string feed(std::string_view typed);
  // The judge's result: the refusal and the next prompt, or the goodbye.
  std::string judged(const web::SignInResult& result);
  // The time to sign in is over.
  std::string late();

  State state() const { return state_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  std::optional<std::uint32_t> accepted() const { return accepted_; }

 private:
  // Ends the field typed: the echo's line end, the next prompt or a judge.
  void field_done(std::string& out);

  State state_ = State::Typing;
  unsigned attempt_ = 0;
  bool on_password_ = false;
  bool escape_ = false, sequence_ = false, too_long_ = false;
  std::string user_, password_;
  std::optional<std::uint32_t> accepted_;
};

}  // namespace ventarw::terminal
