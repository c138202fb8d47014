// bench_keys: the bytes a caller's terminal receives per key, ours beside
// `dialog`'s for the same work: typing into a one-line box, and moving down
// a list of 50 entries. Ours are the bytes the view gives the line for each
// key (what SSH or telnet carries to the terminal, their framing aside);
// dialog's are read from the pseudo-terminal it runs on, each key's bytes
// being all that comes until the screen has been quiet a while.
#include "emulator/core/code_page.h"
#include "emulator/core/dialog.h"
#include "emulator/core/dialog_answers.h"
#include "emulator/terminal/terminal_view.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

using ventarw::Dialog;
using ventarw::ItemKind;
using ventarw::terminal::TerminalView;

constexpr unsigned kColumns = 80, kRows = 24;
constexpr int kTyped = 40;         // characters typed into the box
constexpr int kEntries = 50;       // entries of the list
constexpr int kQuietMs = 200;      // a screen this long without bytes is drawn
constexpr int kLongestMs = 10000;  // a program that draws nothing this long is broken
// Down as a terminal sends it: dialog asks for the keypad's application
// mode, in which it is ESC O B; the view asks for nothing.
constexpr const char* kDown = "\x1b[B";
constexpr const char* kApplicationDown = "\x1bOB";

std::string typed_key(int i) { return std::string(1, static_cast<char>('a' + i % 26)); }

// One dialog like both of dialog's: a label and a one-line box, a label and
// a list of 50 entries twelve rows high, and OK.
Dialog keys_dialog() {
  Dialog d;
  d.create("Keys", {0, 0, 240, 150});
  d.add_item(ItemKind::Static, 100, {8, 8, 48, 8}, 0, "Your name:");
  d.add_item(ItemKind::Edit, 101, {60, 6, 176, 12}, ventarw::kStyleGroup, "");
  d.add_item(ItemKind::Static, 102, {8, 26, 48, 8}, 0, "Choose one:");
  d.add_item(ItemKind::ListBox, 103, {60, 26, 120, 98}, ventarw::kStyleGroup, "");
  for (int i = 1; i <= kEntries; ++i) d.add_list_string(103, "Entry " + std::to_string(i));
  d.add_item(ItemKind::Button, ventarw::kEndOk, {100, 130, 40, 14}, ventarw::kStyleGroup, "OK");
  d.request_show();
  return d;
}

struct Count {
  int keys = 0;
  std::size_t bytes = 0;
};

// Ours: the view over the dialog on an 80 x 24 colour terminal.
std::pair<Count, Count> ours() {
  const ventarw::CodePage page = ventarw::CodePage::named("1252");
  TerminalView view(keys_dialog(), "", page, {kColumns, kRows, ventarw::terminal::Charset::Utf8, true});
  view.render();
  Count typing, moving;
  for (int i = 0; i < kTyped; ++i) {
    view.input(typed_key(i));
    typing.bytes += view.render().size();
    ++typing.keys;
  }
  view.input("\t");
  view.render();
  for (int i = 0; i + 1 < kEntries; ++i) {
    view.input(kDown);
    moving.bytes += view.render().size();
    ++moving.keys;
  }
  return {typing, moving};
}

// A program on a pseudo-terminal of 80 x 24, read as it draws.
class OnPty {
 public:
  explicit OnPty(const std::vector<std::string>& argv) {
    winsize size{};
    size.ws_col = kColumns;
    size.ws_row = kRows;
    pid_ = forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      setenv("TERM", "xterm-256color", 1);
      execvp(args[0], args.data());
      _exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("cannot start a pseudo-terminal");
  }
  ~OnPty() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(fd_);
  }
  OnPty(const OnPty&) = delete;
  OnPty& operator=(const OnPty&) = delete;

  // The bytes drawn until the screen is quiet.
  std::size_t drawn() {
    std::size_t bytes = 0;
    int wait = kLongestMs;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, wait) != 1) return bytes;
      char chunk[65536];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return bytes;
      bytes += static_cast<std::size_t>(n);
      wait = kQuietMs;
    }
  }
  std::size_t key(const std::string& bytes) {
    if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("the program took no key");
    return drawn();
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

std::pair<Count, Count> dialogs(const std::string& program) {
  Count typing, moving;
  {
    OnPty box({program, "--inputbox", "Your name:", "8", "50"});
    if (box.drawn() == 0) throw std::runtime_error(program + " drew nothing");
    for (int i = 0; i < kTyped; ++i) {
      typing.bytes += box.key(typed_key(i));
      ++typing.keys;
    }
  }
  std::vector<std::string> menu = {program, "--menu", "Choose one:", "20", "50", "12"};
  for (int i = 1; i <= kEntries; ++i) {
    menu.push_back(std::to_string(i));
    menu.push_back("Entry " + std::to_string(i));
  }
  OnPty list(menu);
  if (list.drawn() == 0) throw std::runtime_error(program + " drew nothing");
  for (int i = 0; i + 1 < kEntries; ++i) {
    moving.bytes += list.key(kApplicationDown);
    ++moving.keys;
  }
  return {typing, moving};
}

}  // namespace

int main(int argc, char** argv) {
  std::string program = "dialog", out;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--dialog") == 0)
      program = argv[i + 1];
    else if (std::strcmp(argv[i], "--out") == 0)
      out = argv[i + 1];
  }
  if (out.empty()) {
    std::cerr << "usage: bench_keys [--dialog PROGRAM] --out FILE\n";
    return 2;
  }
  try {
    const auto [our_typing, our_moving] = ours();
    const auto [their_typing, their_moving] = dialogs(program);
    std::ofstream file(out);
    // Columns: case, program, keys, bytes.
    const auto row = [&](const char* what, const char* who, const Count& c) {
      file << what << '\t' << who << '\t' << c.keys << '\t' << c.bytes << '\n';
      std::cout << what << ' ' << who << ": " << static_cast<double>(c.bytes) / c.keys << " bytes per key\n";
    };
    row("typing", "ventarw", our_typing);
    row("typing", "dialog", their_typing);
    row("list", "ventarw", our_moving);
    row("list", "dialog", their_moving);
  } catch (const std::exception& e) {
    std::cerr << "bench_keys: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
