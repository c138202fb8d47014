// The callers' sessions: one per signed-in browser, each with its own slot.
// A session keeps what its caller must not lose: the dialog waiting for them
// as the module built it, their draft answers, the tokens of the dialogs
// they already closed, and the message boxes not yet seen.
#pragma once

#include "emulator/web/caller_flow.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ventarw::terminal {
struct KeptView;
}

namespace ventarw::web {

using SteadyTime = std::chrono::steady_clock::time_point;

// Why a session ended, for a terminal line that held it to tell its caller.
enum class EndCause : std::uint8_t { Left, SignedInAgain, Idle, Closing };

struct Session {
  std::string id;          // the cookie
  std::string form_token;  // carried by every form post of the session
  std::uint32_t user_id = 0;
  // The session's row in the database's sessions table, where every node
  // over the database sees which session of the caller's is the one now.
  std::string claim_key;  // random, of its own: neither the cookie nor the form token
  bool claimed = false;   // the row was written (under the mutex)

  // One request of a session at a time reads or changes what follows.
  std::mutex mutex;
  SteadyTime last_seen{};
  bool ended = false;
  EndCause end_cause = EndCause::Left;        // set with `ended`
  Line line;                                  // changed only on the host thread, under the mutex
  std::atomic<SlotLine> from{SlotLine::Web};  // the caller's line: the browser's, or a terminal's (read by the metrics)
  SteadyTime arrived{};                       // when the questionnaire began

  std::optional<Dialog> dialog;  // waiting for the caller, as built
  std::string dialog_token;      // names that dialog in its form; spent when it closes
  Answers draft;                 // the caller's answers so far, saved as they type
  RefusedTexts refused;          // texts of the draft the code page cannot hold
  std::list<std::string> spent;  // tokens of the dialogs closed lately (lists: empty, they take no memory)
  std::string title;
  std::list<ShownMessage> messages;
  unsigned dialogs_closed = 0;
  unsigned answers_sent = 0;        // dialogs closed with OK
  std::uint16_t last_end_code = 0;  // how the last dialog closed
  std::string error;                // why the host stopped the slot
  bool incomplete = false;          // the questionnaire showed no dialog, wrote nothing, or chained nowhere
  bool answered_before = false;     // refused: once per caller, and answered already

  // A caller on a terminal line: the view of their dialog, kept when the line
  // drops so that calling again within the idle time finds it as left.
  bool terminal = false;
  bool on_line = false;  // a terminal line holds the session now
  std::shared_ptr<terminal::KeptView> view;
};

// Spent dialog tokens a session remembers, enough for any resent form.
inline constexpr std::size_t kSpentTokens = 32;

// A caller is on one line at a time: with `one_per_user`, a user's new
// session takes the place of their earlier one, which the caller then ends
// (its dialog closed with Cancel), as a line that drops.
class SessionTable {
 public:
  explicit SessionTable(std::size_t capacity, bool one_per_user = false)
      : capacity_(capacity), one_per_user_(one_per_user) {}

  struct Created {
    std::shared_ptr<Session> session;    // null when full
    std::shared_ptr<Session> displaced;  // the user's earlier session, taken out; the caller ends it
  };
  // A new session with fresh random id and form token.
  Created create(std::uint32_t user_id, SteadyTime now);
  std::shared_ptr<Session> find(const std::string& id) const;
  // With one_per_user: the user's session, if they have one.
  std::shared_ptr<Session> find_user(std::uint32_t user_id) const;
  // Takes the session out of the table; the caller ends its slot.
  std::shared_ptr<Session> remove(const std::string& id);
  // Takes out the sessions last seen before `cutoff`.
  std::vector<std::shared_ptr<Session>> remove_idle(SteadyTime cutoff);
  std::vector<std::shared_ptr<Session>> remove_all();
  // Every session in the table now.
  std::vector<std::shared_ptr<Session>> all() const;
  std::size_t size() const;

 private:
  void forget_user(const Session& session);

  std::size_t capacity_;
  bool one_per_user_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  std::map<std::uint32_t, std::string> by_user_;  // with one_per_user: each user's session
};

}  // namespace ventarw::web
