// Module files: brenvik.so exports every entry point and answers a slot's
// life with the Plugin defaults; loading fails, naming file and export, for a
// missing file or export; chained modules are found on disk; and broadcasts
// reach the objects' lists of callers.
#include "emulator/core/module_loader.h"
#include "emulator/core/module_set.h"
#include "emulator/core/slot_runner.h"
#include "host_fixture.h"
#include "plugin/plugin.h"
#include "tests/support/entry_defaults.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

namespace {

// Tests module files from the outside in: first the symbols nm lists and the errors of loading,
// then loaded modules driven through slots. The broadcast tests close the fixture's slot, open
// their own through a SlotRunner, start them with the module, and read the caller lists from the
// Plugin object each slot points to. The last test chains from one module to another found in a
// folder, and reads the second one's journal to see that it ran.
const char* const kEntryNames[] = {
#define ENTRY_NAME(ordinal, name, ...) #name,
    BRENVIK_ENTRY_POINTS(ENTRY_NAME)
#undef ENTRY_NAME
};

// The names nm lists as defined dynamic symbols of a file.
std::set<std::string> dynamic_symbols(const std::string& path) {
  std::set<std::string> names;
  // The quotes keep a path with spaces together as one shell argument.
  const std::string command = "nm -D --defined-only '" + path + "'";
  FILE* out = popen(command.c_str(), "r");
  // A command that cannot be started yields an empty set, which the caller has to check for.
  if (out == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, out) != nullptr) {
    char address[64], type[8], name[400];
    // Each width is one less than its array, leaving room for the zero. A line without all three
    // fields is skipped.
    if (std::sscanf(line, "%63s %7s %399s", address, type, name) == 3) names.insert(name);
  }
  pclose(out);
  return names;
}

// Turns the outcome of loading into text, so that success and failure can be compared alike. Only
// ModuleError is caught; any other exception fails the calling test.
std::string error_of(const std::string& path) {
  try {
    ventarw::load_module(path);
  } catch (const ventarw::ModuleError& e) {
    return e.what();
  }
  return "(loaded)";
}

TEST(ModuleFile, ExportsTheEntryPointsAndNothingElse) {
  const std::set<std::string> symbols = dynamic_symbols(BRENVIK_MODULE_FILE);
  // With no symbols the first loop below would pass without checking anything, so the test stops
  // here.
  ASSERT_FALSE(symbols.empty()) << "nm gave nothing for " << BRENVIK_MODULE_FILE;
  EXPECT_EQ(std::size(kEntryNames), 19u);
  const std::set<std::string> entries(std::begin(kEntryNames), std::end(kEntryNames));
  // The two loops check both directions: no symbol beyond the entry points, and no entry point
  // left out.
  for (const std::string& name : symbols) EXPECT_TRUE(entries.count(name)) << "also exported: " << name;
  for (const char* name : kEntryNames) EXPECT_TRUE(symbols.count(name)) << name;
}

TEST(ModuleFile, LoadErrorsNameFileAndExport) {
  const std::string missing = std::string(CORE_FIXTURE_MODULE) + ".gone";
  EXPECT_NE(error_of(missing).find(missing), std::string::npos) << error_of(missing);
  // This file exists, so the message has to name the export it lacks as well as the path.
  const std::string partial = error_of(CORE_FIXTURE_PARTIAL);
  EXPECT_NE(partial.find(CORE_FIXTURE_PARTIAL), std::string::npos) << partial;
  EXPECT_NE(partial.find("PLUGRECEIVE"), std::string::npos) << partial;
  EXPECT_EQ(error_of(CORE_FIXTURE_MODULE), "(loaded)");
}

using BrenvikModule = HostTest;

TEST_F(BrenvikModule, AnswersASlotsLifeWithTheDefaults) {
  const ventarw::Module module = ventarw::load_module(BRENVIK_MODULE_FILE);
  expect_a_life_of_defaults(host, *slot, module.entries);
}

TEST_F(BrenvikModule, ObjectsKeepTheirListsOfCallers) {
  ventarw::UserRecord bob;
  bob.ID = 21;
  bob.FIRST = "Bob";
  bob.HANDLE = "bobby";
  store.save_user(bob);
  // Frees slot number 1, which the expected lines give to Ann; Bob then gets 2. The test must not
  // use slot after this.
  host.close_slot(*slot);
  ventarw::ModuleSet modules;
  ventarw::SlotRunner runner(host, modules);
  const ventarw::Module& module = modules.load(BRENVIK_MODULE_FILE);
  // The cast holds only for a slot started with this module and not yet closed.
  auto callers = [](const ventarw::Slot& s) {
    std::vector<std::string> out;
    for (const tagVnBroadEnter& r : static_cast<Plugin*>(s.object)->connections().records())
      out.push_back(std::string(r.First) + "/" + r.Handle + " user " + std::to_string(r.UserID) + " slot " +
                    std::to_string(r.Slot) + " conn " + std::to_string(r.MultiID));
    return out;
  };
  ventarw::Slot& ann = runner.open(20, "missing.dlg,missing.res");
  runner.start(ann, module);
  EXPECT_EQ(callers(ann), (std::vector<std::string>{"Ann/annie user 20 slot 1 conn " + std::to_string(ann.multi_id)}));
  ventarw::Slot& bobs = runner.open(21, "missing.dlg,missing.res");
  runner.start(bobs, module);
  const std::string ann_line = "Ann/annie user 20 slot 1 conn " + std::to_string(ann.multi_id);
  // Both lines are built while Bob's slot is still open, because multi_id is read from it.
  const std::string bob_line = "Bob/bobby user 21 slot 2 conn " + std::to_string(bobs.multi_id);
  // A new caller goes to the front of the list, so Bob stands before Ann although she came first.
  EXPECT_EQ(callers(ann), (std::vector<std::string>{bob_line, ann_line})) << "Bob entered";
  EXPECT_EQ(callers(bobs), (std::vector<std::string>{bob_line, ann_line})) << "the roll-call, last first";
  runner.close(bobs);
  EXPECT_EQ(callers(ann), (std::vector<std::string>{ann_line})) << "Bob left";
  runner.close(ann);
}

// The host keeps each present caller's names for the broadcasts: a record
// saved after the caller arrived shows in the next roll call and enter.
TEST_F(BrenvikModule, BroadcastsShowTheNamesAsLastSaved) {
  struct Case {
    const char* id;
    std::function<void(ventarw::Host&, ventarw::Store&, ventarw::Slot&)> rename;
  };
  const Case cases[] = {
      {"SV in Ann's slot",
       [](ventarw::Host& h, ventarw::Store&, ventarw::Slot& ann) {
         // Makes Ann's slot the current one for the length of this call, as the setter runs
         // outside the runner here.
         ventarw::Host::CurrentSlot current(h, ann);
         VNSETUSERFIRST(ann.handle(), "Anna");
       }},
      {"the record saved to the store",
       [](ventarw::Host&, ventarw::Store& records, ventarw::Slot&) {
         // Works on a copy of the record, so the new name counts only once save_user has stored
         // it.
         ventarw::UserRecord record = *records.find_user(20);
         record.FIRST = "Anna";
         records.save_user(record);
       }},
  };
  host.close_slot(*slot);
  ventarw::ModuleSet modules;
  ventarw::SlotRunner runner(host, modules);
  const ventarw::Module& module = modules.load(BRENVIK_MODULE_FILE);
  auto firsts = [](const ventarw::Slot& s) {
    std::vector<std::string> out;
    for (const tagVnBroadEnter& r : static_cast<Plugin*>(s.object)->connections().records())
      out.push_back(std::string(r.First) + " " + std::to_string(r.UserID));
    return out;
  };
  for (const Case& c : cases) {
    // The case before left "Anna" in the store, so the name is put back before Ann's slot opens.
    ventarw::UserRecord ann = *store.find_user(20);
    ann.FIRST = "Ann";
    store.save_user(ann);
    ventarw::Slot& anns = runner.open(20, "missing.dlg,missing.res");
    runner.start(anns, module);
    c.rename(host, store, anns);
    // The same user arrives a second time, so both slots show user 20 and only the first names
    // tell the records apart.
    ventarw::Slot& seconds = runner.open(20, "missing.dlg,missing.res");
    runner.start(seconds, module);
    EXPECT_EQ(firsts(seconds), (std::vector<std::string>{"Anna 20", "Anna 20"})) << c.id << ": the roll call";
    // The front record came with the second arrival, after the renaming. The one behind it dates
    // from Ann's own start and keeps the name she had then.
    EXPECT_EQ(firsts(anns), (std::vector<std::string>{"Anna 20", "Ann 20"}))
        << c.id << ": the enter, then the own roll call";
    // Both slots close within the case, so the next one starts without callers left over.
    runner.close(seconds);
    runner.close(anns);
  }
}

TEST_F(BrenvikModule, ChainedModulesAreFoundOnDisk) {
  TempFolder folder;
  // The name on disk differs in case and extension from both "NEXT.DLL" and "next.dll" below, so
  // finding it takes a search that ignores both.
  std::filesystem::copy_file(CORE_FIXTURE_MODULE, folder.path() / "Next.SO");
  host.close_slot(*slot);
  ventarw::ModuleSet modules({folder.path()});
  ventarw::SlotRunner runner(host, modules);
  const ventarw::Module& first = modules.load(CORE_FIXTURE_MODULE);
  // The first run is the starting module and the second the one it chains to, hence two runs, with
  // the file from the folder at index 1.
  const auto runs = runner.run(20, "chain NEXT.DLL dialog", first);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].module, (folder.path() / "Next.SO").string());
  EXPECT_TRUE(runs[1].dialog_shown);
  // Resolving the name in another spelling must lead to the module that already ran, since its
  // journal is expected to hold that run.
  const ventarw::Module& next = modules.resolve("next.dll");
  // The symbol comes back without a type, so it is cast to the signature the fixture's function
  // must have.
  auto journal = reinterpret_cast<const char* (*)()>(next.symbol("fixture_journal"));
  ASSERT_NE(journal, nullptr);
  EXPECT_NE(std::string(journal()).find("TYPE 1 dialog\n"), std::string::npos) << journal();
}

}  // namespace
