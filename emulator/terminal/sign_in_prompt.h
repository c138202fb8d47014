// The sign-in a telnet line asks for: "User id:" and "Password:" (typed
// blind), judged by the web's own sign-in, with its limits and lock-out.
#pragma once

#include "emulator/terminal/line_io.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ventarw::web {
struct SignInResult;
}

namespace ventarw::terminal {

using SignInJudge = std::function<web::SignInResult(const std::string& user, const std::string& password)>;

// Asks until a sign-in is accepted, three have failed, the line drops or
// `deadline` passes; gives the user id of the accepted one.
std::optional<std::uint32_t> prompt_sign_in(LineIo& line, const SignInJudge& judge,
                                            std::chrono::steady_clock::time_point deadline,
                                            const std::atomic<bool>& stopping);

}  // namespace ventarw::terminal
