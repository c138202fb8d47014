// Loading module files with the system's loader: BRENVIK.DLL gives every
// entry point by name and by its ordinal, the same function both ways, and
// its host imports bind to this program; a missing file, a missing export
// and an export under the wrong ordinal each fail, naming file and export.
#include "emulator/core/module_loader.h"
#include "emulator/core/module_lookup.h"
#include "platform/winapi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The path is joined as plain text and not normalised, because the failure cases search the error
// message for exactly this string.
std::string fixture(const char* name) { return std::string(LOADER_FIXTURES) + "\\" + name; }

// Turns a load into text: the message of a ModuleError, or "(loaded)" when nothing was thrown. The
// loaded module is a temporary that ends with its statement; an exception of another type passes
// through to the test.
std::string error_of(const std::string& path) {
  try {
    ventarw::load_module(path);
  } catch (const ventarw::ModuleError& e) {
    return e.what();
  }
  return "(loaded)";
}

// The entry points as the module's interface lists them. Columns: ordinal, name.
struct Entry {
  unsigned ordinal;
  const char* name;
};
// The ordinals run from 1 to 19 without a gap, which is why 20 can stand for the first number past
// the end.
constexpr Entry kEntries[] = {
    // clang-format off
    {1, "WEP"},          {2, "LIBMAIN"},      {3, "PLUGTYPE"},       {4, "PLUGPROCESS"},    {5, "PLUGDESTROY"},
    {6, "PLUGUNIQUE"},   {7, "PLUGDIALOG"},   {8, "PLUGBUTTON"},     {9, "PLUGDATA"},       {10, "PLUGMOUSE"},
    {11, "PLUGDLLSIZE"}, {12, "PLUGNEXTDLL"}, {13, "PLUGDLLVERIFY"}, {14, "PLUGCOMMAND"},   {15, "PLUGBROADCAST"},
    {16, "PLUGACTIVATE"}, {17, "PLUGPAINT"},  {18, "PLUGRESIZE"},    {19, "PLUGRECEIVE"},
    // clang-format on
};

TEST(BrenvikDll, ExportsEveryEntryPointByNameAndOrdinal) {
  const ventarw::Module module = ventarw::load_module(BRENVIK_MODULE_FILE);
  // The handle is borrowed from module, which has to stay alive for as long as the addresses are
  // looked up.
  HMODULE library = static_cast<HMODULE>(module.library.get());
  for (const Entry& e : kEntries) {
    FARPROC by_name = GetProcAddress(library, e.name);
    // Without this check, a name and an ordinal that are both absent would give two null pointers
    // and compare as equal.
    EXPECT_NE(by_name, nullptr) << e.name;
    // MAKEINTRESOURCEA passes the number in the place of the name pointer, so for PLUGTYPE the
    // lookup goes by 3 and not by a string.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(e.ordinal))),
              reinterpret_cast<void*>(by_name))
        << e.name << " as ordinal " << e.ordinal;
  }
  EXPECT_EQ(GetProcAddress(library, MAKEINTRESOURCEA(20)), nullptr) << "no export beyond the 19";
  // Two samples, ordinals 3 and 19, show that the loader filled its entry table from these same
  // exports.
  EXPECT_EQ(reinterpret_cast<void*>(module.entries.PLUGTYPE),
            reinterpret_cast<void*>(GetProcAddress(library, "PLUGTYPE")));
  EXPECT_EQ(reinterpret_cast<void*>(module.entries.PLUGRECEIVE),
            reinterpret_cast<void*>(GetProcAddress(library, "PLUGRECEIVE")));
}

TEST(BrenvikDll, ItsHostImportsBindToThisProgram) {
  HMODULE self = GetModuleHandleA(nullptr);
  char name[MAX_PATH] = "";
  GetModuleFileNameA(self, name, sizeof name);
  // The name has to be right before the load means anything, since the system matches a DLL's
  // imports to a program by its module name. The search is case-sensitive.
  ASSERT_NE(std::string(name).find("VENTARW.EXE"), std::string::npos) << name;
  // The load is itself a check: an import that could not be bound would make it throw and fail the
  // test.
  const ventarw::Module module = ventarw::load_module(BRENVIK_MODULE_FILE);
  EXPECT_NE(GetProcAddress(self, "VNGETPOINTER"), nullptr) << "the host API is exported under its plain names";
}

// Load failures. Columns: id, file, texts the message must hold.
struct LoadFailure {
  const char* id;
  std::string file;
  const char* says;
};

TEST(LoadModule, FailuresNameTheFileAndTheExport) {
  // Each file fails at a different stage. The last one exists but is a text file, so it gets past
  // the "no such file" answer and is turned down by the loader.
  const LoadFailure cases[] = {
      {"missing file", fixture("gone.dll"), "no such file"},
      {"missing export", fixture("partial.dll"), "lacks the export PLUGRECEIVE"},
      {"wrong ordinal", fixture("swapped.dll"), "does not export PLUGTYPE as ordinal 3"},
      {"not a module", std::string(LOADER_FIXTURES) + "\\..\\CTestTestfile.cmake", "cannot be loaded"},
  };
  for (const LoadFailure& c : cases) {
    const std::string message = error_of(c.file);
    // The path must come back as it was given, even with the ".." in the last case.
    EXPECT_NE(message.find(c.file), std::string::npos) << c.id << ": " << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << c.id << ": " << message;
  }
  // The counterpart: a good file from the same folder loads, so the failures above come from the
  // files themselves.
  EXPECT_EQ(error_of(fixture("fixture.dll")), "(loaded)");
}

TEST(ModuleLookup, FindsTheNameInTheFoldersThenBesideTheProgram) {
  const std::filesystem::path folder = LOADER_FIXTURES;
  struct Case {
    const char* name;
    std::optional<std::filesystem::path> found;
  };
  // A name without an extension gets ".DLL" added, and a folder in the name is dropped:
  // "C:\MODS\Fixture.dll" is looked for as "Fixture.dll" in the given folder. An empty name finds
  // nothing.
  const Case cases[] = {
      {"FIXTURE.DLL", folder / "FIXTURE.DLL"},
      {"fixture", folder / "fixture.DLL"},
      {"C:\\MODS\\Fixture.dll", folder / "Fixture.dll"},
      {"nowhere.dll", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = ventarw::find_module_file(c.name, {folder});
    // Stops the test on a mismatch, because both optionals are dereferenced below.
    ASSERT_EQ(found.has_value(), c.found.has_value()) << c.name;
    if (found) {
      // Compares the files and not the spelling of their paths, so a difference in case does not
      // matter.
      EXPECT_TRUE(std::filesystem::equivalent(*found, *c.found)) << c.name << " gave " << found->string();
    }
  }
  EXPECT_EQ(ventarw::program_folder().filename().string(), "loader");
}

}  // namespace
