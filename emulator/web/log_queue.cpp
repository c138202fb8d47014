// The log's queue and its writer thread.
#include "emulator/web/log_queue.h"

#include <iostream>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <utility>

namespace ventarw::web {

// Collects what is put into stream() and hands it over, line by line, at each flush.
class LogQueue::Buffer : public std::streambuf {
 public:
  explicit Buffer(LogQueue& queue) : queue_(queue) {}

 protected:
  // Takes a single character when the buffer has no put area, which is never set here. An eof
  // argument adds nothing, and not_eof keeps it from reading as a failure.
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) text_ += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    text_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  // Only text up to the last line break is handed over; with "a\nb" held, "a" is queued and "b"
  // stays for a later flush to complete.
  int sync() override {
    std::size_t start = 0;
    for (std::size_t end = text_.find('\n'); end != std::string::npos; end = text_.find('\n', start)) {
      queue_.line(text_.substr(start, end - start));
      start = end + 1;
    }
    text_.erase(0, start);
    return 0;
  }

 private:
  LogQueue& queue_;
  std::string text_;
};

LogQueue::LogQueue(std::ostream* out, LogFormat format) : out_(out), format_(format) {
  // Without start() there is no stream and no thread, which the destructor recognises by writer_
  // not being joinable.
  if (out_ == nullptr) return;
  start();
}

LogQueue::LogQueue(const std::filesystem::path& file, LogFormat format) : format_(format), path_(file) {
  open_file();
  if (!file_) throw std::runtime_error("cannot open the log " + path_.string() + " for writing");
  out_ = &file_;
  start();
}

void LogQueue::open_file() {
  file_.close();
  file_.clear();
  file_.open(path_, std::ios::app | std::ios::binary);
}

void LogQueue::start() {
  buffer_ = std::make_unique<Buffer>(*this);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
  // Last, since loop() runs at once and uses the members set before it.
  writer_ = std::thread([this] { loop(); });
}

LogQueue::~LogQueue() {
  if (!writer_.joinable()) return;
  // Before stopping_ is set, so that lines still in the buffer are queued while the writer is sure
  // to take them.
  stream_->flush();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_one();
  writer_.join();
}

void LogQueue::line(std::string text) {
  if (out_ == nullptr) return;
  // Formatted outside the lock, and stamped with the time of the call, not of the write.
  text = formatted_log_line(text, format_, std::chrono::system_clock::now());
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= kMaxQueued) {
      ++dropped_;
      return;
    }
    queue_.push_back(std::move(text));
  }
  ready_.notify_one();
}

std::ostream* LogQueue::stream() { return stream_.get(); }

void LogQueue::reopen() {
  if (path_.empty()) return;
  {
    std::lock_guard lock(mutex_);
    // Only a flag: file_ belongs to the writer once it runs. Several calls before it wakes make
    // one reopen.
    reopen_ = true;
  }
  ready_.notify_one();
}

void LogQueue::flush() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough, as loop() may have swapped out lines it is still writing.
  written_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void LogQueue::loop() {
  for (;;) {
    std::deque<std::string> lines;
    std::size_t dropped = 0;
    bool reopen = false;
    {
      std::unique_lock lock(mutex_);
      // Reached again only after the previous batch was written and flushed, so waiters in flush()
      // can be released.
      writing_ = false;
      written_.notify_all();
      ready_.wait(lock, [this] { return stopping_ || reopen_ || !queue_.empty(); });
      // Stopping alone does not end the loop; queued lines or a pending reopen get one more pass.
      if (queue_.empty() && !reopen_) return;
      reopen = std::exchange(reopen_, false);
      // Takes the whole batch, so that the writing below needs no lock.
      lines.swap(queue_);
      dropped = dropped_;
      dropped_ = 0;
      writing_ = true;
    }
    if (reopen) {
      open_file();
      // Lines are not lost for a path that cannot be opened now: standard
      // error takes them until the next reopen.
      out_ = file_ ? static_cast<std::ostream*>(&file_) : &std::cerr;
      if (!file_) std::cerr << "ventarw: error: cannot open the log " << path_.string() << " again; logging here\n";
    }
    std::ostream& out = *out_.load();
    for (const std::string& text : lines) out << text << '\n';
    if (dropped > 0)
      out << formatted_log_line(
                 "ventarw: " + std::to_string(dropped) + " log lines dropped: the log did not take them in time",
                 format_, std::chrono::system_clock::now())
          << '\n';
    out.flush();
  }
}

}  // namespace ventarw::web
