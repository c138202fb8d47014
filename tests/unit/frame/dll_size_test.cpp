// Plugin::DLLSize: the exact size of the module file, whatever the case its
// name is written in, and 0 for a file that cannot be opened.
#include "fixture_plugin.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(DLLSize, IsTheModuleFilesSize) {
  for (const char* module : {"v1_4_9_9", "long_text", "v1_5_0_0_x64"}) {
    ASSERT_TRUE(std::filesystem::exists(fixture_file(module)))
        << module << ".dll was not built: the mingw-w64 binutils are needed";
    FixturePlugin plugin(module);
    EXPECT_EQ(plugin.DLLSize(), std::filesystem::file_size(fixture_file(module))) << module;
  }
}

TEST(DLLSize, IsZeroWhenTheFileCannotBeOpened) {
  FixturePlugin missing("missing");
  EXPECT_EQ(missing.DLLSize(), 0u);
  FixturePlugin unnamed("");
  EXPECT_EQ(unnamed.DLLSize(), 0u);
}

// Sparse files, so nothing is written: the size comes back in 32 bits as
// on Windows. (Past 4 GiB the systems differ: the documented call fails, as
// the stand-in does, where Wine's gives the low 32 bits.)
TEST(DLLSize, IsTheSizeOfModulesPastTwoGiB) {
  struct Row {
    const char* id;
    std::uint64_t size;
    std::uint32_t expected;
  };
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  const Row rows[] = {
      {"2 GiB less one", 2 * kGiB - 1, 0x7fffffffu},
      {"3 GiB", 3 * kGiB, 0xc0000000u},
      {"4 GiB less two", 4 * kGiB - 2, 0xfffffffeu},
  };
  for (const Row& row : rows) {
    TempFolder folder;
    const std::string file = folder.write("big.dll", "");
    std::filesystem::resize_file(file, row.size);
    // The system's OpenFile on Windows sees only its own drives.
#ifdef _WIN32
    std::string name = file;
#else
    dos_map_drive('B', folder.path().string());
    std::string name = "B:\\BIG.DLL";
#endif
    struct Big : FixturePlugin {
      explicit Big(std::string n) : FixturePlugin(""), name(std::move(n)) {}
      char* DLLName() override { return name.data(); }
      std::string name;
    } big(name);
    EXPECT_EQ(big.DLLSize(), row.expected) << row.id;
  }
}

}  // namespace
