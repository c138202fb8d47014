// The version library stand-ins over fixture modules of our own making, and
// over damaged copies of them: no query may reach outside the caller's buffer.
#include "platform/dos_path.h"
#include "platform/winapi.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The build has to define the macro as a string literal naming the folder of the built modules.
const char kModules[] = BRENVIK_FIXTURE_MODULES;

// The fixture modules on drive M:.
std::string module(const std::string& name) {
  // Mapping again on each call lets a test ask for a module without any set-up of its own.
  dos_map_drive('M', kModules);
  return "M:\\" + name + ".dll";
}

// A version buffer filled as the caller of the real library fills one.
struct Version {
  // Empty when there is no version information, whichever of the two calls in the constructor
  // reported that, so tests check only this.
  std::vector<std::uint8_t> data;

  explicit Version(const std::string& dos_name) {
    // Starts nonzero so that the check below proves the size call wrote the zero, even for a file
    // it rejects.
    DWORD handle = 77;
    const DWORD size = GetFileVersionInfoSizeA(dos_name.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0) return;
    data.resize(size);
    if (!GetFileVersionInfoA(dos_name.c_str(), handle, size, data.data())) data.clear();
  }

  // Leaves *value alone when the path is not found. On success the pointer leads into data, so it
  // is good only while this Version lives and its buffer is unchanged.
  bool query(const char* path, const void** value, UINT* length) const {
    void* found = nullptr;
    if (!VerQueryValueA(data.data(), path, &found, length)) return false;
    *value = found;
    return true;
  }
  std::string text(const char* path) const {
    const void* value = nullptr;
    UINT length = 0;
    if (!query(path, &value, &length)) return "<none>";
    return std::string(static_cast<const char*>(value), length);
  }
};

// Looks at the native path, without going through the drive mapping, and so tells an unbuilt
// fixture from a failing lookup. ASSERT_TRUE returns from this helper only; the calling test goes
// on, and those that read a buffer check it themselves.
void expect_module_present(const std::string& name) {
  ASSERT_TRUE(std::filesystem::exists(std::string(kModules) + "/" + name + ".dll"))
      << name << ".dll was not built: the mingw-w64 binutils are needed";
}

// The two version numbers pack two 16-bit parts each, the higher part first: 0x00010004 and
// 0x00090009 stand for 1.4.9.9. The id is both the module's file name and the test's name.
struct ModuleCase {
  const char* id;
  DWORD version_ms;
  DWORD version_ls;
  const char* company;
  const char* file_version;
};

const std::vector<ModuleCase> kModuleCases = {
    {"v1_4_9_9", 0x00010004, 0x00090009, "Brenvik Software", "1.4.9.9"},
    {"v1_9_9_9", 0x00010009, 0x00090009, "Brenvik Software", "1.9.9.9"},
    {"v1_4_0_0", 0x00010004, 0x00000000, "Brenvik Software", "1.4.0.0"},
    {"v1_5_0_0", 0x00010005, 0x00000000, "Brenvik Software", "1.5.0.0"},
    {"upper_company", 0x00010005, 0x00000000, "BRENVIK SOFTWARE", "1.5.0.0"},
    {"v1_5_0_0_x64", 0x00010005, 0x00000000, "Brenvik Software", "1.5.0.0"},
};

// Names the row in test names and failure messages.
void PrintTo(const ModuleCase& row, std::ostream* out) { *out << row.id; }

class ModuleCases : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleCases, GivesFixedInfoTranslationAndStrings) {
  const ModuleCase& c = GetParam();
  expect_module_present(c.id);
  const Version version(module(c.id));
  ASSERT_FALSE(version.data.empty()) << c.id;

  const void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(version.query("\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  // The buffer is plain bytes, so the structure is copied out before its fields are read, which
  // asks nothing of the pointer's alignment.
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.dwFileVersionMS, c.version_ms);
  EXPECT_EQ(fixed.dwFileVersionLS, c.version_ls);

  ASSERT_TRUE(version.query("\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  const auto* translation = static_cast<const std::uint8_t*>(value);
  // Read as little-endian words these are 0x0409 (US English) and 0x04e4 (code page 1252). Written
  // one after the other in hex they make the key 040904e4 used in the string paths below.
  EXPECT_EQ(std::vector<std::uint8_t>(translation, translation + 4),
            (std::vector<std::uint8_t>{0x09, 0x04, 0xe4, 0x04}));

  EXPECT_EQ(version.text("\\StringFileInfo\\040904e4\\CompanyName"), c.company);
  EXPECT_EQ(version.text("\\StringFileInfo\\040904E4\\FileVersion"), c.file_version);
  EXPECT_EQ(version.text("\\stringfileinfo\\040904E4\\companyname"), c.company) << "keys ignore case";
}

INSTANTIATE_TEST_SUITE_P(Platform, ModuleCases, ::testing::ValuesIn(kModuleCases),
                         [](const auto& row) { return std::string(row.param.id); });

TEST(VersionInfo, UnknownKeysAreNotFound) {
  expect_module_present("v1_5_0_0");
  const Version version(module("v1_5_0_0"));
  ASSERT_FALSE(version.data.empty());
  // The paths fail at different depths: an absent string, an absent language block, an absent
  // top-level name, a step below a value that has no children, and a name that is only the front
  // of a real key. The last one would be found if keys were compared by prefix.
  for (const char* path : {"\\StringFileInfo\\040904e4\\Comments", "\\StringFileInfo\\04070000\\CompanyName",
                           "\\Nothing", "\\VarFileInfo\\Translation\\More", "\\StringFileInfo\\040904e4\\CompanyNam"}) {
    const void* value = nullptr;
    UINT length = 0;
    EXPECT_FALSE(version.query(path, &value, &length)) << path;
  }
}

TEST(VersionInfo, NoTranslationEntryWithoutVarFileInfo) {
  expect_module_present("no_translation");
  const Version version(module("no_translation"));
  ASSERT_FALSE(version.data.empty());
  const void* value = nullptr;
  UINT length = 0;
  // The missing translation entry must not hide the strings: a caller that already knows the
  // language key still reaches them.
  EXPECT_FALSE(version.query("\\VarFileInfo\\Translation", &value, &length));
  EXPECT_EQ(version.text("\\StringFileInfo\\040904e4\\CompanyName"), "Brenvik Software");
}

TEST(VersionInfo, TextBeyondLatin1BecomesQuestionMarks) {
  expect_module_present("wide_text");
  const Version version(module("wide_text"));
  ASSERT_FALSE(version.data.empty());
  // The accented letter fits in one byte and is kept, while each character beyond that range turns
  // into one question mark. The expected text is split because two question marks followed by an
  // exclamation mark form a trigraph, which a compiler that honours trigraphs would read as a
  // vertical bar.
  EXPECT_EQ(version.text("\\StringFileInfo\\040704e4\\CompanyName"),
            "Caf\xe9 ??"
            "!");
  const void* value = nullptr;
  // Starts at 99 so that the zero has to come from the query. An entry with empty text counts as
  // found and still gives a pointer to a terminated string.
  UINT length = 99;
  ASSERT_TRUE(version.query("\\StringFileInfo\\040704e4\\FileDescription", &value, &length));
  EXPECT_EQ(length, 0u);
  EXPECT_STREQ(static_cast<const char*>(value), "");
}

// As the system's loader does for a caller of US English: language neutral,
// then 0409, before whichever language sorts first.
TEST(VersionInfo, OfSeveralLanguagesTheEnglishBlockIsRead) {
  expect_module_present("two_languages");
  const Version version(module("two_languages"));
  ASSERT_FALSE(version.data.empty());
  EXPECT_EQ(version.text("\\StringFileInfo\\040904e4\\CompanyName"), "English block");
  // Only one language's resource is loaded into the buffer, so the block of the other language
  // cannot be reached from it.
  EXPECT_EQ(version.text("\\StringFileInfo\\040104e4\\CompanyName"), "<none>");
}

TEST(VersionInfo, NoSizeWithoutAVersionResource) {
  expect_module_present("no_version");
  TempFolder folder;
  // Carries the MZ signature but ends long before a complete header, so the signature alone must
  // not lead to reads further on.
  folder.write("text.dll", "MZ but nothing more");
  folder.write("empty.dll", "");
  std::filesystem::create_directory(folder.path() / "folder.dll");
  dos_map_drive('T', folder.path().string());
  for (const std::string& name : {module("no_version"), module("missing"), std::string("T:\\text.dll"),
                                  std::string("T:\\empty.dll"), std::string("T:\\folder.dll")}) {
    DWORD handle = 77;
    EXPECT_EQ(GetFileVersionInfoSizeA(name.c_str(), &handle), 0u) << name;
    EXPECT_EQ(handle, 0u) << name;
    std::uint8_t buffer[64];
    // The data call is made in spite of the zero size, since it has to refuse such a file by
    // itself.
    EXPECT_FALSE(GetFileVersionInfoA(name.c_str(), 0, sizeof buffer, buffer)) << name;
  }
}

// Every pointer a query gives lies in the caller's buffer, with its length.
void expect_queries_inside(const std::uint8_t* data, std::size_t size, const std::string& id) {
  // The list covers the root, the inner nodes and the values, so a damaged length at any level of
  // the tree is walked over by some path.
  static const char* const kPaths[] = {
      "\\",
      "\\VarFileInfo\\Translation",
      "\\VarFileInfo",
      "\\StringFileInfo",
      "\\StringFileInfo\\040904e4",
      "\\StringFileInfo\\040904e4\\CompanyName",
      "\\StringFileInfo\\040904e4\\FileDescription",
      "\\StringFileInfo\\040904e4\\FileVersion",
      "\\StringFileInfo\\040904e4\\InternalName",
  };
  for (const char* path : kPaths) {
    void* value = nullptr;
    UINT length = 0;
    // Not finding an entry is a fair answer for damaged data; only what is found gets checked.
    if (!VerQueryValueA(data, path, &value, &length)) continue;
    const auto* at = static_cast<const std::uint8_t*>(value);
    // A pointer just past the last byte passes here, but the next check then allows it no length
    // except zero. This check also has to come first, as it keeps the subtraction below from going
    // negative and turning into a huge unsigned number.
    ASSERT_TRUE(at >= data && at <= data + size) << id << " " << path;
    ASSERT_LE(length, static_cast<std::size_t>(data + size - at)) << id << " " << path;
  }
}

TEST(VersionInfo, SmallBufferGetsTheFrontAndNoMore) {
  expect_module_present("v1_5_0_0");
  const std::string name = module("v1_5_0_0");
  const DWORD size = GetFileVersionInfoSizeA(name.c_str(), nullptr);
  ASSERT_GT(size, 0u);
  // The sizes 0, 7, 14 and so on end at many different places in the block, often inside a field.
  for (DWORD given = 0; given < size; given += 7) {
    // The 32 extra bytes hold a known pattern, and the loop below finds any write past the size
    // that was given. They also keep the vector from being empty when that size is 0.
    std::vector<std::uint8_t> data(given + 32, 0xAA);
    const BOOL ok = GetFileVersionInfoA(name.c_str(), 0, given, data.data());
    for (std::size_t i = given; i < data.size(); ++i)
      ASSERT_EQ(data[i], 0xAA) << "size " << given << " wrote byte " << i;
    // The bound is the size given and not the vector's, so a pointer into the pattern bytes counts
    // as outside. Success is not demanded for a short buffer.
    if (ok) expect_queries_inside(data.data(), given, "size " + std::to_string(given));
  }
}

// Damaged modules: every prefix and every single-byte change of a fixture
// gives either no version information or queries inside the buffer.
TEST(VersionInfo, DamagedModulesStayInBounds) {
  for (const char* id : {"v1_4_9_9", "v1_5_0_0_x64"}) {
    expect_module_present(id);
    const std::string original = read_bytes(std::string(kModules) + "/" + id + ".dll");
    ASSERT_FALSE(original.empty());
    TempFolder folder;
    dos_map_drive('T', folder.path().string());
    // Writes the bytes over the same file each time and runs the whole sequence a caller would:
    // size, data, queries. A size of zero ends the check as an accepted outcome.
    const auto check = [&](const std::string& bytes, const std::string& what) {
      folder.write("damaged.dll", bytes);
      const DWORD size = GetFileVersionInfoSizeA("T:\\damaged.dll", nullptr);
      if (size == 0) return;
      std::vector<std::uint8_t> data(size);
      if (GetFileVersionInfoA("T:\\damaged.dll", 0, size, data.data()))
        expect_queries_inside(data.data(), data.size(), what);
    };
    // Starts with the empty file and grows by 13 bytes, an odd step that puts the cuts at changing
    // alignments.
    for (std::size_t cut = 0; cut < original.size(); cut += 13)
      check(original.substr(0, cut), "prefix " + std::to_string(cut));
    for (std::size_t at = 0; at < original.size(); ++at) {
      // The two values push a length or offset byte to its largest and its smallest. A byte that
      // already has the value is skipped, as the module would be undamaged.
      for (const char changed : {'\xff', '\x00'}) {
        std::string bytes = original;
        if (bytes[at] == changed) continue;
        bytes[at] = changed;
        check(bytes, "byte " + std::to_string(at));
      }
    }
  }
}

// A block damaged after it was read: lengths inside the tree that point past
// their parents or past the block.
TEST(VersionInfo, DamagedBlockStaysInBounds) {
  expect_module_present("v1_4_9_9");
  const Version version(module("v1_4_9_9"));
  ASSERT_FALSE(version.data.empty());
  // The block begins with its own total length as a little-endian word: bytes 0x34 0x03 would mean
  // 0x0334.
  const std::size_t block = version.data[0] | version.data[1] << 8;
  // Starts at 2 to leave that total length intact, so the damage lies in the words after it. The
  // condition keeps both bytes of the changed word inside the block.
  for (std::size_t at = 2; at + 1 < block; at += 2) {
    // The largest length, no length at all, and a small one that is not a multiple of four.
    for (const std::uint16_t changed : std::initializer_list<std::uint16_t>{0xFFFF, 0x0000, 0x0007}) {
      // A fresh copy for each change, so that only one word is wrong at a time.
      std::vector<std::uint8_t> data = version.data;
      data[at] = static_cast<std::uint8_t>(changed & 0xFF);
      data[at + 1] = static_cast<std::uint8_t>(changed >> 8);
      expect_queries_inside(data.data(), data.size(), "word " + std::to_string(at));
    }
  }
}

}  // namespace

namespace {

// A node of a 16-bit module's version block: lengths, 8-bit key, value,
// children, each part aligned to four bytes.
std::string narrow_node(const std::string& key, const std::string& value, const std::string& children = "") {
  // Four bytes are held for the two length words, which are filled in last because the total is
  // known only once the children are appended.
  std::string node(4, '\0');
  node += key + '\0';
  while (node.size() % 4) node += '\0';
  node += value;
  while (node.size() % 4) node += '\0';
  node += children;
  // The first word is the length of the whole node with its padding and children; the second is
  // the value's length without padding. For "CompanyName" with the 19-byte value used below: 4 +
  // 12 = 16, plus 19 is 35, padded to 36, so the words are 36 and 19. Every node thus ends on a
  // multiple of four when its children do, and siblings can simply be joined.
  node[0] = static_cast<char>(node.size() & 0xFF);
  node[1] = static_cast<char>(node.size() >> 8);
  node[2] = static_cast<char>(value.size() & 0xFF);
  node[3] = static_cast<char>(value.size() >> 8);
  return node;
}

// Puts the low byte first and keeps only the low 16 bits: 0x8010 becomes the bytes 10 80.
std::string le_word(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A 16-bit (NE) module holding only a version resource: MZ header, NE header
// whose resource table (shift 4) lists one RT_VERSION entry.
std::string ne_module() {
  // The size of VS_FIXEDFILEINFO, thirteen 4-byte fields. Only the first four are set below; the
  // others stay zero.
  std::string fixed(52, '\0');
  const std::uint32_t words[] = {0xFEEF04BD, 0x10000, 0x30001, 0x0004};  // signature, struct version, 3.1.4.0
  std::memcpy(fixed.data(), words, sizeof words);
  const std::string block = narrow_node(
      "VS_VERSION_INFO", fixed,
      narrow_node("StringFileInfo", "",
                  narrow_node("040904E4", "", narrow_node("CompanyName", std::string("Old Board Software") + '\0'))) +
          narrow_node("VarFileInfo", "", narrow_node("Translation", std::string("\x09\x04\xe4\x04", 4))));
  std::string file(0x40, '\0');
  file[0] = 'M';
  file[1] = 'Z';
  // The field at 0x3c of the MZ header gives the file offset of the NE header, which is appended
  // right after these 0x40 bytes.
  file[0x3c] = 0x40;
  std::string ne(0x40, '\0');
  ne[0] = 'N';
  ne[1] = 'E';
  // This offset counts from the NE header and not from the file's start, so the table lies at 0x40
  // + 0x40 = 0x80.
  ne[0x24] = 0x40;  // the resource table right after the header
  // Has to be a multiple of 16, because the table stores it shifted right by four and the low bits
  // would be lost. It must also lie past the table, which ends at 0x98, or the resize below would
  // cut the table off.
  const std::size_t block_at = 0x100;
  // In order: the shift, the type (16 with the high bit marking a number instead of a name), one
  // entry, four reserved bytes, the entry's offset and length in 16-byte units, its remaining
  // eight bytes, and a zero type that ends the table. The length is rounded up: the 180-byte block
  // becomes 12 units or 192 bytes, which reaches 12 bytes past the end of the file, and the module
  // must still be readable.
  std::string table = le_word(4) + le_word(0x8010) + le_word(1) + std::string(4, '\0') + le_word(block_at >> 4) +
                      le_word(static_cast<unsigned>((block.size() + 15) >> 4)) + std::string(8, '\0') + le_word(0);
  file += ne + table;
  file.resize(block_at, '\0');
  return file + block;
}

TEST(VersionInfo, SixteenBitModulesAreReadToo) {
  TempFolder folder;
  folder.write("old.dll", ne_module());
  dos_map_drive('T', folder.path().string());
  const Version version("T:\\old.dll");
  ASSERT_FALSE(version.data.empty());
  const void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(version.query("\\", &value, &length));
  EXPECT_EQ(static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionMS, 0x30001u);
  ASSERT_TRUE(version.query("\\VarFileInfo\\Translation", &value, &length));
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::memcmp(value, "\x09\x04\xe4\x04", 4), 0);
  // The stored value includes its terminator. Going through c_str() stops at the first zero, so
  // the comparison holds whether or not the reported length counts it. The key is stored as
  // 040904E4 and asked for in lower case.
  EXPECT_EQ(version.text("\\StringFileInfo\\040904e4\\CompanyName").c_str(), std::string("Old Board Software"));
}

// Every prefix and every single-byte change of the 16-bit module gives
// either no version information or queries inside the buffer, as for the
// 32- and 64-bit modules above.
TEST(VersionInfo, DamagedSixteenBitModulesStayInBounds) {
  TempFolder folder;
  dos_map_drive('T', folder.path().string());
  const std::string good = ne_module();
  const auto check = [&](const std::string& bytes, const std::string& what) {
    folder.write("bad.dll", bytes);
    const DWORD size = GetFileVersionInfoSizeA("T:\\bad.dll", nullptr);
    if (size == 0) return;
    std::vector<std::uint8_t> data(size);
    if (GetFileVersionInfoA("T:\\bad.dll", 0, size, data.data())) expect_queries_inside(data.data(), data.size(), what);
  };
  // The module is only 436 bytes long, so every cut is tried here instead of every thirteenth.
  for (std::size_t cut = 0; cut < good.size(); ++cut) check(good.substr(0, cut), "prefix " + std::to_string(cut));
  for (std::size_t at = 0; at < good.size(); ++at) {
    for (const char changed : {'\xff', '\x00'}) {
      std::string bytes = good;
      if (bytes[at] == changed) continue;
      bytes[at] = changed;
      check(bytes, "byte " + std::to_string(at));
    }
  }
}

}  // namespace
