// Which node holds each caller's session, kept where every host node over
// one database sees it, so that a caller is on one line at a time across
// nodes as on one node: a sign-in on a second node takes the caller's row,
// and the first node ends its session when it next looks. A row names its
// session by a random key of its own, never by the session's cookie or its
// form token.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ventarw {

class SessionClaims {
 public:
  virtual ~SessionClaims() = default;

  // The caller's session is now `key`, on `node`, since `since` (seconds
  // since 1970): whatever session of theirs held the row before, on any node,
  // is no longer theirs.
  virtual void claim_session(std::uint32_t user_id, const std::string& node, const std::string& key,
                             std::int64_t since) = 0;
  // Whether the caller's row still names `key`.
  virtual bool holds_session(std::uint32_t user_id, const std::string& key) const = 0;
  // The keys of the rows `node` holds now.
  virtual std::vector<std::string> sessions_of(const std::string& node) const = 0;
  // Removes the caller's row if it still names `key`; another session's row stays.
  virtual void release_session(std::uint32_t user_id, const std::string& key) = 0;
};

}  // namespace ventarw
