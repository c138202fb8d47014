// The process's descriptors, shared by every kind of line (web connections,
// SSH, telnet): each connection takes one from a budget, and a reserve is
// kept beyond it for the host thread's own files (scripts, list files,
// answers files, the database and its journal), so that an OK never fails
// for want of a descriptor.
#pragma once

#include <atomic>
#include <cstddef>
#include <limits>
#include <mutex>
#include <string_view>

namespace ventarw::web {

class DescriptorBudget {
 public:
  // The one budget of the process.
  static DescriptorBudget& process();

  // Raises the soft limit of open files to the hard one and sizes the
  // budget: the limit, less the descriptors open now that are no
  // connection's (event loops, listeners, the log, the database), less the
  // reserve. Called as each listener starts, when those are all open.
  void prepare();
  // A descriptor for one connection; false when the budget is spent. The
  // terminal lines (`line`) take at most half of it: lines that never sign
  // in cannot take the web's, whose own connections give way to each other.
  bool take(bool line = false);
  void give_back(bool line = false);
  std::size_t capacity() const { return capacity_; }

  // For a listener whose accept() failed for want of descriptors: takes the
  // connection waiting first with the spare descriptor kept for this, sends
  // it `answer` without waiting and closes it, so that the caller hears at
  // once and the listener does not spin on it. False when none was taken.
  bool shed(int listener, std::string_view answer);

  // The descriptors kept beyond connections under a limit of `limit`.
  static std::size_t reserve_for(std::size_t limit);

 private:
  DescriptorBudget();
  std::atomic<std::size_t> used_{0};
  std::atomic<std::size_t> lines_{0};  // of used_, the terminal lines'

  std::atomic<std::size_t> capacity_{std::numeric_limits<std::size_t>::max()};
  std::mutex spare_mutex_;
  int spare_ = -1;
};

}  // namespace ventarw::web
