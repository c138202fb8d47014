// What the host watches a slot's module do while its entry points run: the
// files its text-file layer opens (platform/dos_watch.h, through the watcher
// this program exports), the argument line it reads and the record changes
// it asks for. From these come the slot's reports (slot_report.h) and the
// answer to "did the questionnaire write anything?".
#pragma once

#include "emulator/core/slot_report.h"
#include "platform/dos_watch.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ventarw {

class SlotWatch {
 public:
  // The entry point running. Files are told apart by when the module opens
  // them: in PLUGPROCESS the first file read is the dialog script and later
  // ones are list files; in PLUGDIALOG the first is the result script, files
  // written are answers files (recnum.dat, the counter, aside), later reads
  // list files. Anything else the module opens is not reported.
  enum class Phase : std::uint8_t { Quiet, Process, Dialog };

  // A new module starts in the slot; `chained` when VNSLOTPLUGIN named it.
  void start_module(bool chained);
  // The entry point starts, its module reading `argline`; end() when it returns.
  // The argument line is the slot's own, which outlives the entry point.
  void begin(Phase phase, const std::string& argline);
  void end() {
    phase_ = Phase::Quiet;
    argline_ = nullptr;
  }
  // begin() and end() around one entry point, whichever way it returns.
  class Watching {
   public:
    Watching(SlotWatch& watch, Phase phase, const std::string& argline) : watch_(watch) { watch.begin(phase, argline); }
    ~Watching() { watch_.end(); }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;

   private:
    SlotWatch& watch_;
  };

  // An event of the module's file layer; the token for a file opened for
  // writing, 0 otherwise.
  std::uint32_t file_event(const DosWatchEvent& event);
  // VNARGS with a buffer of `capacity` bytes.
  void args_read(const std::string& argline, std::uint16_t capacity);
  // A user record field set, or a Corvex command carried out.
  void record_changed();
  void corvex_refused(const char* command, const std::string& reason);
  // A report made again (a list file read once per selected item) is told once.
  void report(Report report);

  // Since PLUGDIALOG began: text reached an answers file or a record changed.
  bool wrote() const { return wrote_; }
  // The answers files PLUGDIALOG wrote text to, in the order opened, and the
  // numbered one (the first opened in the folder of the counter it drew
  // from), written to or not.
  struct AnswersFile {
    std::string dos_name;
    bool numbered = false;
    bool written = false;
  };
  std::vector<AnswersFile> answers_files() const;
  std::vector<Report> take_reports();
  // A change of a file that went wrong since the last take (a write that
  // failed, a counter not rewritten); "" for none.
  std::string take_change_failure() { return std::exchange(change_failure_, std::string()); }

 private:
  struct Written {
    std::uint32_t token;
    std::string name;
    bool counter;  // recnum.dat: no answers file
  };
  void file_unopened(const char* dos_name, bool writing, int error);

  Phase phase_ = Phase::Quiet;
  const std::string* argline_ = nullptr;  // while an entry point runs
  bool chained_ = false;
  bool args_told_ = false;  // a cut argument line is told once per module
  bool read_seen_ = false;  // the entry point has opened its first file for reading
  bool wrote_ = false;
  std::vector<Written> open_;
  std::vector<AnswersFile> files_;  // opened for writing since PLUGDIALOG began
  std::string counter_folder_;      // the folder of the counter PLUGDIALOG drew from, until its file opens
  std::vector<Report> reports_;
  std::string change_failure_;
  std::string counter_failure_;  // the counter of the entry point was not rewritten
};

}  // namespace ventarw
