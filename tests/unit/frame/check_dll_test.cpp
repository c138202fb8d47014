// Plugin::CheckDLL over the fixture modules: the result codes in their order
// of precedence, and which of the caller's four buffers are filled, and how far.
#include "fixture_plugin.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The cast makes the shift unsigned; a bare uint16_t would be promoted to signed int first. The
// shift binds tighter than the bitwise or, so (1, 5) gives 0x00010005.
constexpr std::uint32_t version_word(std::uint16_t high, std::uint16_t low) {
  return static_cast<std::uint32_t>(high) << 16 | low;
}

// The reference version of the user's copy, as a.b.c.d.
struct Reference {
  std::uint16_t a, b, c, d;
};

// The strings each fixture module's version resource holds.
// Columns: module, CompanyName, FileVersion, FileDescription, InternalName.
struct ModuleStrings {
  const char* module;
  const char* company;
  const char* version;
  const char* description;
  const char* internal;
};
// A module used in a CheckCase row with filled set needs a row here, or that case stops at its
// null check. In the accented names the space after the hex escape ends it; a hex digit there
// would be taken into the escape.
constexpr ModuleStrings kModuleStrings[] = {
    {"v1_4_9_9", "Brenvik Software", "1.4.9.9", "Questionnaire module", "V1499"},
    {"v1_9_9_9", "Brenvik Software", "1.9.9.9", "Questionnaire module", "V1999"},
    {"v1_4_0_0", "Brenvik Software", "1.4.0.0", "Questionnaire module", "V1400"},
    {"v1_5_0_0", "Brenvik Software", "1.5.0.0", "Questionnaire module", "V1500"},
    {"upper_company", "BRENVIK SOFTWARE", "1.5.0.0", "Questionnaire module", "UPPER"},
    {"accent_company", "Caf\xe9 Works", "1.5.0.0", "Questionnaire module", "ACCENT"},
    {"v1_5_0_0_x64", "Brenvik Software", "1.5.0.0", "Questionnaire module", "V1500X64"},
};

// Gives a pointer into the static table, so it stays valid; null for a module without a row, such
// as "missing" or "no_version".
const ModuleStrings* strings_of(const std::string& module) {
  for (const auto& row : kModuleStrings)
    if (module == row.module) return &row;
  return nullptr;
}

// One version check. Columns: id, module, curOS, reference version (none: a
// null info), company name handed in, result, whether the buffers are filled.
struct CheckCase {
  // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
  // and underscores.
  const char* id;
  const char* module;
  std::uint32_t os;
  std::optional<Reference> reference;
  // Copied into the company buffer before the call. The same buffer comes back with the module's
  // own CompanyName when the row is filled.
  const char* company;
  std::uint16_t result;
  // Not implied by the result: code 1 comes with filled buffers for a null info, but with
  // untouched ones for a module without a version resource.
  bool filled;
};

const std::vector<CheckCase> kCheckCases = {
    {"older_build_gives_2", "v1_4_9_9", 1, Reference{1, 5, 0, 0}, "Brenvik Software", 2, true},
    {"greater_major_gives_4", "v1_9_9_9", 1, Reference{2, 0, 0, 0}, "Brenvik Software", 4, true},
    {"older_reference_gives_3", "v1_4_0_0", 1, Reference{1, 3, 0, 0}, "Brenvik Software", 3, true},
    {"equal_gives_0", "v1_5_0_0", 1, Reference{1, 5, 0, 0}, "Brenvik Software", 0, true},
    {"newer_build_gives_0", "v1_4_9_9", 1, Reference{1, 4, 9, 10}, "Brenvik Software", 0, true},
    {"newer_minor_gives_0", "v1_4_0_0", 1, Reference{1, 5, 0, 0}, "Brenvik Software", 0, true},
    {"company_case_ignored", "upper_company", 1, Reference{1, 5, 0, 0}, "Brenvik Software", 0, true},
    {"company_case_ignored_then_version", "upper_company", 1, Reference{1, 4, 0, 0}, "brenvik software", 3, true},
    {"accented_company_case_ignored", "accent_company", 1, Reference{1, 5, 0, 0}, "CAF\xc9 WORKS", 0, true},
    {"other_accent_gives_7", "accent_company", 1, Reference{1, 5, 0, 0}, "Caf\xe8 Works", 7, true},
    {"other_company_gives_7", "v1_5_0_0", 1, Reference{1, 5, 0, 0}, "Other Works", 7, true},
    {"company_before_version", "v1_9_9_9", 1, Reference{1, 3, 0, 0}, "Other Works", 7, true},
    {"null_info_gives_1", "v1_5_0_0", 1, std::nullopt, "Other Works", 1, true},
    {"pe32_plus_module", "v1_5_0_0_x64", 1, Reference{1, 5, 0, 0}, "Brenvik Software", 0, true},
    {"os_0_gives_5", "v1_5_0_0", 0, Reference{1, 5, 0, 0}, "Brenvik Software", 5, false},
    {"os_2_gives_5", "v1_5_0_0", 2, Reference{1, 5, 0, 0}, "Brenvik Software", 5, false},
    {"os_0_before_missing_module", "missing", 0, Reference{1, 5, 0, 0}, "Brenvik Software", 5, false},
    {"no_version_resource_gives_1", "no_version", 1, Reference{1, 5, 0, 0}, "Brenvik Software", 1, false},
    {"missing_module_gives_1", "missing", 1, Reference{1, 5, 0, 0}, "Brenvik Software", 1, false},
    // The old frame answered 0, success, here; with no translation there are
    // no strings, so it now reports the version information as unusable.
    {"no_translation_gives_1", "no_translation", 1, Reference{1, 5, 0, 0}, "Brenvik Software", 1, false},
};

// The four buffers of PLUGDLLVERIFY, with room after each to see an overrun.
struct Buffers {
  static constexpr std::size_t kGuard = 16;
  std::array<char, VN_VERIFY_TEXT_SIZE + kGuard> company{}, intern{}, ver{}, descript{};

  // The fill has to come before the copies: it replaces the zeros of the member initialisers,
  // among which a stray terminator written past the end would go unseen. The copies are unchecked,
  // so company_name must fit in VN_VERIFY_TEXT_SIZE with its terminator.
  explicit Buffers(const char* company_name) {
    // The list holds addresses because a list of the arrays themselves would hold copies, and the
    // fill would be lost.
    for (auto* buffer : {&company, &intern, &ver, &descript}) buffer->fill('#');
    std::strcpy(company.data(), company_name);
    std::strcpy(intern.data(), "untouched intern");
    std::strcpy(ver.data(), "untouched ver");
    std::strcpy(descript.data(), "untouched descript");
  }
  // A failed ASSERT leaves only this function, at the first damaged byte; the calling test goes on
  // to its next check.
  void expect_guards(const std::string& id) const {
    for (const auto* buffer : {&company, &intern, &ver, &descript})
      for (std::size_t i = VN_VERIFY_TEXT_SIZE; i < buffer->size(); ++i)
        ASSERT_EQ((*buffer)[i], '#') << id << ": wrote past the buffer at " << i;
  }
};

// Names the row in test names and failure messages.
void PrintTo(const CheckCase& row, std::ostream* out) { *out << row.id; }

class CheckCases : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckCases, ResultAndBuffers) {
  const CheckCase& c = GetParam();
  // Without this check an unbuilt fixture would act like a missing module, and rows that expect 1
  // with untouched buffers could pass for the wrong reason.
  if (std::string(c.module) != "missing") {
    ASSERT_TRUE(std::filesystem::exists(fixture_file(c.module)))
        << c.module << ".dll was not built: the mingw-w64 binutils are needed";
  }
  FixturePlugin plugin(c.module);
  VS_FIXEDFILEINFO info{};
  if (c.reference) {
    info.dwSignature = 0xFEEF04BD;
    info.dwFileVersionMS = version_word(c.reference->a, c.reference->b);
    info.dwFileVersionLS = version_word(c.reference->c, c.reference->d);
  }
  Buffers buffers(c.company);
  // The null pointer stands for a row without a reference; the zeroed info is not passed then,
  // since that would be version 0.0.0.0.
  const std::uint16_t result = plugin.CheckDLL(c.os, c.reference ? &info : nullptr, buffers.company.data(),
                                               buffers.intern.data(), buffers.ver.data(), buffers.descript.data());
  EXPECT_EQ(result, c.result) << c.id;
  buffers.expect_guards(c.id);
  if (c.filled) {
    // Looked up by module, not by result, because codes such as 3 and 7 also come with all four
    // texts filled in.
    const ModuleStrings* strings = strings_of(c.module);
    ASSERT_NE(strings, nullptr) << c.module;
    EXPECT_STREQ(buffers.company.data(), strings->company) << c.id;
    EXPECT_STREQ(buffers.ver.data(), strings->version) << c.id;
    EXPECT_STREQ(buffers.descript.data(), strings->description) << c.id;
    EXPECT_STREQ(buffers.intern.data(), strings->internal) << c.id;
  } else {
    // An unfilled row must leave every buffer as the constructor set it, including the company
    // name handed in.
    EXPECT_STREQ(buffers.company.data(), c.company) << c.id;
    EXPECT_STREQ(buffers.ver.data(), "untouched ver") << c.id;
    EXPECT_STREQ(buffers.descript.data(), "untouched descript") << c.id;
    EXPECT_STREQ(buffers.intern.data(), "untouched intern") << c.id;
  }
}

INSTANTIATE_TEST_SUITE_P(Frame, CheckCases, ::testing::ValuesIn(kCheckCases),
                         [](const auto& row) { return std::string(row.param.id); });

TEST(CheckDLL, LongStringsAreCutToTheBuffers) {
  ASSERT_TRUE(std::filesystem::exists(fixture_file("long_text")));
  FixturePlugin plugin("long_text");
  VS_FIXEDFILEINFO info{};
  info.dwFileVersionMS = version_word(1, 5);
  Buffers buffers("Brenvik Software");
  EXPECT_EQ(plugin.CheckDLL(1, &info, buffers.company.data(), buffers.intern.data(), buffers.ver.data(),
                            buffers.descript.data()),
            0);
  buffers.expect_guards("long_text");
  // The texts the fixture's resource was made from, cut to the buffers.
  std::string description, internal;
  // The loops build 5 x 45 = 225 and 20 x 8 = 160 characters.
  for (int i = 0; i < 5; ++i) description += "A description longer than any verify buffer. ";
  for (int i = 0; i < 20; ++i) internal += "INTERNAL";
  ASSERT_GT(description.size(), VN_VERIFY_TEXT_SIZE);
  // One place is kept for the terminator. If it were missing, the comparison would read on into
  // the '#' guard and fail.
  EXPECT_EQ(buffers.descript.data(), description.substr(0, VN_VERIFY_TEXT_SIZE - 1));
  EXPECT_EQ(buffers.intern.data(), internal.substr(0, VN_VERIFY_TEXT_SIZE - 1));
}

// An empty name makes the fixture fall back on Plugin's own DLLName. Both calls share one set of
// buffers, so the last check covers the two of them.
TEST(CheckDLL, DefaultModuleNameHasNoVersion) {
  FixturePlugin plugin("");
  VS_FIXEDFILEINFO info{};
  Buffers buffers("Brenvik Software");
  EXPECT_EQ(plugin.CheckDLL(1, &info, buffers.company.data(), buffers.intern.data(), buffers.ver.data(),
                            buffers.descript.data()),
            1);
  EXPECT_EQ(plugin.CheckDLL(0, &info, buffers.company.data(), buffers.intern.data(), buffers.ver.data(),
                            buffers.descript.data()),
            5);
  EXPECT_STREQ(buffers.company.data(), "Brenvik Software");
}

}  // namespace

#ifdef BRENVIK_OWN_MODULE_FILE
namespace {

// The module's own file, checked as a host checks a module before it loads
// it: its version resource through the system's version library, its size
// through the system's kernel.
class OwnModule : public Plugin {
 public:
  OwnModule() : Plugin(nullptr) {}
  std::uint16_t Type() override { return 1; }
  char* DLLName() override { return name_; }

 private:
  // An array rather than a pointer to the literal, because DLLName hands out a writable char
  // pointer; sizeof counts the terminator too.
  char name_[sizeof BRENVIK_OWN_MODULE_FILE] = BRENVIK_OWN_MODULE_FILE;
};

TEST(CheckDLL, OwnModuleFileCarriesItsVersionResource) {
  OwnModule own;
  VS_FIXEDFILEINFO info{};
  info.dwFileVersionMS = version_word(0, 1);
  // The highest possible lower half, so no build of version 0.1 can be newer than the reference
  // and the test outlives new builds.
  info.dwFileVersionLS = 0xFFFFFFFF;
  char company[VN_VERIFY_TEXT_SIZE] = "brenvik software";
  char intern[VN_VERIFY_TEXT_SIZE] = "", ver[VN_VERIFY_TEXT_SIZE] = "", descript[VN_VERIFY_TEXT_SIZE] = "";
  EXPECT_EQ(own.CheckDLL(1, &info, company, intern, ver, descript), 0);
  EXPECT_STREQ(company, "Brenvik Software");
  EXPECT_STREQ(descript, "Scripting DLL");
  EXPECT_STREQ(intern, "BRENVIK");
  // rfind from position 0 is a prefix test: the last two numbers may change from build to build.
  EXPECT_EQ(std::string(ver).rfind("0.1.", 0), 0u) << ver;
  // Only the upper half changes, to 1.0 against the module's 0.1, which gives 4. The company
  // buffer now holds the file's own spelling from the first call, so it still matches.
  info.dwFileVersionMS = version_word(1, 0);
  EXPECT_EQ(own.CheckDLL(1, &info, company, intern, ver, descript), 4);
  EXPECT_GT(own.DLLSize(), 4096u);
}

}  // namespace
#endif
