// Slots run through BRENVIK.DLL under the system's loader and services: the
// defaults of a slot's life, a chained module found on disk, and the one
// message box of the module, shown by user32 and answered by the host.
#include "emulator/core/module_loader.h"
#include "emulator/core/module_set.h"
#include "emulator/core/slot_runner.h"
#include "host_fixture.h"
#include "platform/winapi.h"
#include "tests/support/entry_defaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using BrenvikSlot = HostTest;

TEST_F(BrenvikSlot, AnswersASlotsLifeWithTheDefaults) {
  // Held in a local for the whole test, since the entry points called below lie inside the loaded
  // library.
  const ventarw::Module module = ventarw::load_module(BRENVIK_MODULE_FILE);
  expect_a_life_of_defaults(host, *slot, module.entries);
}

// A scratch folder on the system's own drives, named as the module sees it.
class ScratchFolder {
 public:
  // GetTempFileNameA reserves its unique name by creating an empty file, which must be deleted
  // before a folder can take the same name.
  ScratchFolder() {
    char base[MAX_PATH] = "", name[MAX_PATH] = "";
    GetTempPathA(sizeof base, base);
    GetTempFileNameA(base, "bvk", 0, name);
    DeleteFileA(name);
    CreateDirectoryA(name, nullptr);
    path_ = name;
  }
  ~ScratchFolder() {
    // The overload with an error code does not throw when a file cannot be removed, as an
    // exception leaving a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string file = path_ + "\\" + name;
    // The stream is a temporary, so the file is closed before its path is returned. Binary mode
    // keeps "\r\n" from being written as "\r\r\n".
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::string path_;
};

TEST_F(BrenvikSlot, ANumberedFileThatCannotBeCreatedShowsCantOpenFile) {
  ScratchFolder folder;
  // This folder is never created, so creating a numbered file inside it has to fail.
  const std::string missing = folder.path() + "\\NOSUCH";
  const std::string dlg = folder.write("A.DLG", "DS,1,10,10,100,60,One\r\nBS,10,30,OK,OK\r\n");
  const std::string res = folder.write("A.RES", "ONE,TU," + missing + "\r\nLT,x\r\n");
  // The fixture comes with a slot already open; it is closed before the runner gets the same host.
  host.close_slot(*slot);
  ventarw::ModuleSet modules;
  ventarw::SlotRunner runner(host, modules);
  std::vector<ventarw::ShownMessage> shown;
  host.set_message_sink([&](const ventarw::ShownMessage& m) { shown.push_back(m); });
  const auto runs = runner.run(20, dlg + "," + res, modules.load(BRENVIK_MODULE_FILE));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].dialog_shown);
  ASSERT_EQ(shown.size(), 1u) << "user32 showed no box: is the prefix's graphics driver the null one?";
  EXPECT_EQ(shown[0].caption, "Can't Open File");
  // Searching backwards from position 0 makes this a prefix test: the text must begin with the
  // folder and a backslash, while the file name after it is left open.
  EXPECT_EQ(shown[0].text.rfind(missing + "\\", 0), 0u) << shown[0].text;
  EXPECT_EQ(shown[0].type, static_cast<std::uint32_t>(MB_OK));
}

TEST_F(BrenvikSlot, AChainedModuleIsFoundOnDisk) {
  // Declared before the module set so that it is destroyed after it; Windows does not delete a DLL
  // file that is still loaded.
  ScratchFolder folder;
  // The copy is spelt "Next.DLL" but asked for as "NEXT.DLL", so the search must also work across
  // case.
  std::filesystem::copy_file(std::string(LOADER_FIXTURES) + "\\fixture.dll", folder.path() + "\\Next.DLL");
  host.close_slot(*slot);
  ventarw::ModuleSet modules({folder.path()});
  ventarw::SlotRunner runner(host, modules);
  const auto runs =
      runner.run(20, "chain NEXT.DLL dialog", modules.load(std::string(LOADER_FIXTURES) + "\\fixture.dll"));
  // One run for the starting module and one for the chained copy; the second is indexed below, so
  // a wrong count stops the test here.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(std::filesystem::equivalent(runs[1].module, folder.path() + "\\Next.DLL")) << runs[1].module;
  EXPECT_TRUE(runs[1].dialog_shown);
}

}  // namespace
