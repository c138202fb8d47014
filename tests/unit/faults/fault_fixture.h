// The engine's host fixture with what every fault case checks: the entry
// point leaves no file open (the process's descriptors are counted before
// and after), and a trace hook that acts between two host calls.
#pragma once

#include "platform/dos_resolve.h"
#include "tests/support/open_descriptors.h"
#include "tests/unit/engine/engine_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <streambuf>

// The file descriptors the process holds open, but for the drive roots the
// path layer keeps open between lookups (one per drive at most).
inline std::size_t descriptors_beyond_kept_roots() { return open_descriptors() - dos_kept_roots(); }

// A trace sink that runs an action once, when the first trace line naming
// a given host function is written: that is, right after that call returns
// and before the module goes on.
class TraceHook : public std::streambuf {
 public:
  TraceHook(std::string trigger, std::function<void()> action)
      : trigger_(std::move(trigger)), action_(std::move(action)) {}

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) seen(std::string(1, traits_type::to_char_type(c)));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    seen(std::string(s, static_cast<std::size_t>(n)));
    return n;
  }

 private:
  void seen(const std::string& text) {
    text_ += text;
    if (action_ && text_.find(trigger_) != std::string::npos) {
      auto action = std::move(action_);
      action_ = nullptr;
      action();
    }
  }
  std::string trigger_;
  std::function<void()> action_;
  std::string text_;
};

class FaultTest : public EngineTest {
 protected:
  // The entry points, each checked for a file left open.
  std::uint16_t process_closing() {
    const std::size_t before = descriptors_beyond_kept_roots();
    const std::uint16_t result = process();
    EXPECT_EQ(descriptors_beyond_kept_roots(), before) << "PLUGPROCESS left a file open";
    return result;
  }
  std::uint16_t dialog_closing() {
    const std::size_t before = descriptors_beyond_kept_roots();
    const std::uint16_t result = dialog();
    EXPECT_EQ(descriptors_beyond_kept_roots(), before) << "PLUGDIALOG left a file open";
    return result;
  }
  // PLUGPROCESS without the trace, for runs that make a hundred thousand
  // host calls.
  std::uint16_t process_untraced() {
    const std::size_t before = descriptors_beyond_kept_roots();
    std::uint16_t result = 0;
    {
      ventarw::Host::CurrentSlot current(host, slot());
      result = PLUGPROCESS(slot().handle());
    }
    EXPECT_EQ(descriptors_beyond_kept_roots(), before) << "PLUGPROCESS left a file open";
    return result;
  }
  // PLUGDIALOG with OK, the hook's action run right after the first call
  // of `trigger`.
  std::uint16_t dialog_with_hook(const std::string& trigger, std::function<void()> action) {
    TraceHook hook(trigger, std::move(action));
    std::ostream hooked(&hook);
    const std::size_t before = descriptors_beyond_kept_roots();
    host.set_trace(&hooked);
    std::uint16_t result = 0;
    {
      ventarw::Host::CurrentSlot current(host, slot());
      result = PLUGDIALOG(slot().handle(), ventarw::kEndOk);
    }
    host.set_trace(nullptr);
    EXPECT_EQ(descriptors_beyond_kept_roots(), before) << "PLUGDIALOG left a file open";
    return result;
  }

  // A symbolic link in drive C: to any path.
  void link(const std::string& name, const std::string& target) {
    std::filesystem::create_directories((folder.path() / name).parent_path());
    std::filesystem::create_symlink(target, folder.path() / name);
  }
  // A link in drive C: that leads to an absolute path by a relative way,
  // as a link inside a drive mapped at the file system's root does.
  void relative_link(const std::string& name, const std::filesystem::path& target) {
    const std::filesystem::path from = std::filesystem::canonical(folder.path()) / name;
    std::filesystem::create_directories(from.parent_path());
    std::filesystem::create_symlink(std::filesystem::relative(target, from.parent_path()), from);
  }
  // The DOS name of a file of drive C: on drive R:, which stands for the
  // file system's root: there a link from C: to /dev/full stays inside.
  std::string on_root_drive(const std::string& name) {
    dos_map_drive('R', "/");
    std::string dos = "R:" + (std::filesystem::canonical(folder.path()) / name).string();
    std::replace(dos.begin(), dos.end(), '/', '\\');
    return dos;
  }
  ~FaultTest() override { dos_map_drive('R', ""); }
  // Links that stay inside their drive are followed where the kernel
  // resolves names beneath a root.
  static bool links_followed() { return dos_resolver() == DosResolver::Kernel; }
  void make_folder(const std::string& name) { std::filesystem::create_directories(folder.path() / name); }

  bool traced_call(const std::string& prefix) const {
    for (const std::string& line : calls())
      if (line.rfind(prefix, 0) == 0) return true;
    return false;
  }
};
