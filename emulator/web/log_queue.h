// The server's log, written by a thread of its own. Callers (the host
// thread among them) only hand a line over; a log that is slow to take it
// (a full pipe, a terminal held by the operator) then holds that thread
// alone, never the host thread or a lock that callers wait on.
#pragma once

#include "emulator/web/log_format.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ventarw::web {

class LogQueue {
 public:
  // Null: every line is dropped.
  explicit LogQueue(std::ostream* out, LogFormat format = LogFormat::Plain);
  // Appends to `file` (made when missing) instead; throws std::runtime_error
  // when it cannot be opened.
  explicit LogQueue(const std::filesystem::path& file, LogFormat format = LogFormat::Plain);
  // Writes what is queued, then ends the thread.
  ~LogQueue();
  LogQueue(const LogQueue&) = delete;
  LogQueue& operator=(const LogQueue&) = delete;

  // Queues one whole line (its line break added when written), in the log's form.
  void line(std::string text);

  // A stream whose text is queued at each flush (std::endl), as lines. One
  // writer at a time: its users share a lock of their own, which is held
  // while a line is formatted only, never while it is written. Null when the
  // log is.
  std::ostream* stream();

  // Has the writer close the file and open it again at its path before the
  // next line: the log was moved away (rotated). A log that is no file
  // keeps its stream.
  void reopen();

  // Waits until every line handed over so far is written.
  void flush();

  // Lines held at most while the log does not take them; past it they are
  // counted, and the count is written once the log takes lines again.
  static constexpr std::size_t kMaxQueued = 10000;

 private:
  class Buffer;
  void loop();
  void start();
  void open_file();

  // Set at the start and by the writer at a reopen (never null after a
  // start); read by every thread that logs.
  std::atomic<std::ostream*> out_;
  LogFormat format_;
  std::filesystem::path path_;
  std::ofstream file_;
  bool reopen_ = false;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable written_;
  bool writing_ = false;
  std::deque<std::string> queue_;
  std::size_t dropped_ = 0;
  bool stopping_ = false;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  std::thread writer_;
};

}  // namespace ventarw::web
