// Plugin::DLLSize: the exact size of the module file, whatever the case its
// name is written in, and 0 for a file that cannot be opened.
#include "fixture_plugin.h"

#include <gtest/gtest.h>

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

}  // namespace
