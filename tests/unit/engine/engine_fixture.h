// A host with one slot running the linked questionnaire, scripts in a scratch
// folder mapped as drive C:, and the host call trace of each entry point.
#pragma once

#include "emulator/core/dialog_answers.h"
#include "emulator/core/host_date.h"
#include "platform/dos_path.h"
#include "plugin/entry_points.h"
#include "plugin/questionnaire.h"
#include "tests/support/host_fixture.h"
#include "tests/support/temp_folder.h"

#include <sstream>
#include <string>
#include <vector>

class EngineTest : public HostFixture {
 protected:
  EngineTest() {
    dos_map_drive('C', folder.path().string());
    user.ID = 57;
    user.FIRST = "Ann";
    user.LAST = "Lee";
    user.CITY = "Oslo";
    user.BALANCE = 100;
    store.save_user(user);
  }
  ~EngineTest() override {
    if (slot_ != nullptr) {
      ventarw::Host::CurrentSlot current(host, *slot_);
      PLUGDESTROY(slot_->handle());
    }
  }

  // Writes a script or list file into drive C: (lines end in CR LF).
  std::string file(const std::string& name, const std::vector<std::string>& lines, bool last_line_feed = true) {
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      bytes += lines[i];
      if (i + 1 < lines.size() || last_line_feed) bytes += "\r\n";
    }
    return folder.write(name, bytes);
  }
  std::string bytes_of(const std::string& name) const { return read_bytes(folder.native(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(folder.path() / name); }

  template <class F>
  auto traced(F&& call) {
    return HostFixture::traced(*slot_, std::forward<F>(call));
  }

  // Opens the slot and creates the module's object.
  void start(const std::string& argline) {
    slot_ = &host.open_slot(user.ID, argline);
    ventarw::Host::CurrentSlot current(host, *slot_);
    char title[VN_TITLE_SIZE];
    PLUGTYPE(slot_->handle(), title);
  }
  std::uint16_t process() {
    return traced([&] { return PLUGPROCESS(slot_->handle()); });
  }
  std::uint16_t dialog(std::uint16_t end_code = ventarw::kEndOk) {
    return traced([&] { return PLUGDIALOG(slot_->handle(), end_code); });
  }
  // The dialog script D.DLG and result script D.RES, built and closed with OK.
  std::uint16_t build(const std::vector<std::string>& dialog_lines) {
    file("D.DLG", dialog_lines);
    start("C:\\D.DLG,C:\\D.RES");
    return process();
  }

  ventarw::Slot& slot() { return *slot_; }
  ventarw::Dialog& dlg() { return slot_->dialog; }
  Questionnaire& object() { return *static_cast<Questionnaire*>(slot_->object); }
  ventarw::UserRecord record() { return *store.find_user(user.ID); }

  // The trace of the last entry point, without the object lookups and the
  // argument line, which every entry point makes.
  std::vector<std::string> calls() const {
    std::vector<std::string> lines;
    for (std::string& line : trace_lines())
      if (line.rfind("VNGETPOINTER", 0) != 0 && line.rfind("VNARGS", 0) != 0) lines.push_back(std::move(line));
    return lines;
  }

  TempFolder folder;
  ventarw::UserRecord user;

 private:
  ventarw::Slot* slot_ = nullptr;
};
