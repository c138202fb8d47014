// Finds the version resource of a Windows module file: DOS header, PE header,
// section table, then the three levels of the resource directory; or, for a
// 16-bit module, the NE header's resource table. The file is read piece by
// piece, and every piece is checked against the file's size (and for PE the
// section it lies in and the resource directory's size) before it is read.
#include "platform/pe_resource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace {

constexpr std::uint32_t kResourceVersion = 16;   // RT_VERSION
constexpr std::uint32_t kHighBit = 0x80000000u;  // names a string / points at a subdirectory
constexpr std::size_t kMaxSections = 96;         // as many as the Windows loader accepts
constexpr std::size_t kMinVersionBlock = 6;      // wLength, wValueLength, wType

// Where the optional header keeps its data directories. Columns: the
// header's magic number, offset of NumberOfRvaAndSizes, offset of the first
// data directory.
constexpr struct OptionalHeader {
  std::uint16_t magic;
  std::size_t count_at;
  std::size_t directories_at;
} kOptionalHeaders[] = {
    {0x10b, 92, 96},    // PE32
    {0x20b, 108, 112},  // PE32+
};

const OptionalHeader* find_optional_header(std::uint16_t magic) {
  for (const auto& row : kOptionalHeaders)
    if (row.magic == magic) return &row;
  return nullptr;
}

constexpr std::size_t kResourceDirectory = 2;  // index among the data directories

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

struct Section {
  std::uint32_t address;   // VirtualAddress
  std::uint32_t raw_size;  // SizeOfRawData
  std::uint32_t raw_at;    // PointerToRawData
};

// A module file open as a descriptor its caller owns.
class ModuleFile {
 public:
  explicit ModuleFile(int fd) : fd_(fd) {
    struct stat info;
    if (fd_ >= 0 && fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) size_ = static_cast<std::uint64_t>(info.st_size);
  }
  ModuleFile(const ModuleFile&) = delete;
  ModuleFile& operator=(const ModuleFile&) = delete;

  // Reads exactly `length` bytes at `offset`, or nothing when they are not all in the file.
  bool read(std::uint64_t offset, void* dest, std::size_t length) const {
    if (offset > size_ || length > size_ - offset) return false;
    auto* out = static_cast<std::uint8_t*>(dest);
    while (length > 0) {
      const ssize_t got = pread(fd_, out, length, static_cast<off_t>(offset));
      if (got <= 0) return false;
      out += got;
      offset += static_cast<std::uint64_t>(got);
      length -= static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

class ResourceReader {
 public:
  explicit ResourceReader(const ModuleFile& file) : file_(file) {}

  bool load_headers();
  std::vector<std::uint8_t> version_block() const;

 private:
  // File offset of `length` bytes at a relative virtual address, when they
  // lie wholly in the stored part of one section.
  std::optional<std::uint64_t> file_offset(std::uint64_t address, std::size_t length) const;
  // Reads bytes at an offset from the start of the resource directory.
  bool read_resource(std::uint64_t offset, void* dest, std::size_t length) const;
  // The entries of the directory at `offset`, eight bytes each.
  std::vector<std::uint8_t> directory_entries(std::uint32_t offset) const;
  std::optional<std::uint32_t> subdirectory_of(std::uint32_t offset, std::optional<std::uint32_t> id) const;

  const ModuleFile& file_;
  std::vector<Section> sections_;
  std::uint32_t resources_at_ = 0;  // relative virtual address of the resource directory
  std::uint32_t resources_size_ = 0;
};

bool ResourceReader::load_headers() {
  std::uint8_t dos[64];
  if (!file_.read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return false;
  const std::uint64_t pe_at = le32(dos + 0x3c);

  std::uint8_t pe[24];  // signature and file header
  if (!file_.read(pe_at, pe, sizeof pe) || std::memcmp(pe, "PE\0\0", 4) != 0) return false;
  const std::size_t section_count = le16(pe + 6);
  const std::size_t optional_size = le16(pe + 20);
  if (section_count > kMaxSections || optional_size < 2) return false;

  std::vector<std::uint8_t> optional(optional_size);
  if (!file_.read(pe_at + sizeof pe, optional.data(), optional.size())) return false;
  const OptionalHeader* layout = find_optional_header(le16(optional.data()));
  if (layout == nullptr) return false;
  const std::size_t entry_at = layout->directories_at + kResourceDirectory * 8;
  if (optional_size < entry_at + 8 || optional_size < layout->count_at + 4) return false;
  if (le32(optional.data() + layout->count_at) <= kResourceDirectory) return false;
  resources_at_ = le32(optional.data() + entry_at);
  resources_size_ = le32(optional.data() + entry_at + 4);
  if (resources_at_ == 0 || resources_size_ == 0) return false;

  std::vector<std::uint8_t> table(section_count * 40);
  if (!file_.read(pe_at + sizeof pe + optional_size, table.data(), table.size())) return false;
  for (std::size_t i = 0; i < section_count; ++i) {
    const std::uint8_t* row = table.data() + i * 40;
    sections_.push_back({le32(row + 12), le32(row + 16), le32(row + 20)});
  }
  return true;
}

std::optional<std::uint64_t> ResourceReader::file_offset(std::uint64_t address, std::size_t length) const {
  for (const Section& section : sections_) {
    if (address < section.address) continue;
    const std::uint64_t into = address - section.address;
    if (into <= section.raw_size && length <= section.raw_size - into) return section.raw_at + into;
  }
  return std::nullopt;
}

bool ResourceReader::read_resource(std::uint64_t offset, void* dest, std::size_t length) const {
  if (offset > resources_size_ || length > resources_size_ - offset) return false;
  const auto at = file_offset(resources_at_ + offset, length);
  return at.has_value() && file_.read(*at, dest, length);
}

std::vector<std::uint8_t> ResourceReader::directory_entries(std::uint32_t offset) const {
  std::uint8_t head[16];
  if (!read_resource(offset, head, sizeof head)) return {};
  const std::size_t count = std::size_t{le16(head + 12)} + le16(head + 14);
  std::vector<std::uint8_t> entries(count * 8);
  if (!read_resource(std::uint64_t{offset} + sizeof head, entries.data(), entries.size())) return {};
  return entries;
}

// The subdirectory that the entry with the given id (or else the first entry)
// of the directory at `offset` points at.
std::optional<std::uint32_t> ResourceReader::subdirectory_of(std::uint32_t offset,
                                                             std::optional<std::uint32_t> id) const {
  const std::vector<std::uint8_t> entries = directory_entries(offset);
  for (std::size_t at = 0; at < entries.size(); at += 8) {
    const std::uint32_t name = le32(entries.data() + at);
    const std::uint32_t target = le32(entries.data() + at + 4);
    if (id.has_value() && name != *id) continue;
    if ((target & kHighBit) == 0) return std::nullopt;
    return target & ~kHighBit;
  }
  return std::nullopt;
}

// The entry of a language directory the system's loader takes when the
// caller's language is US English, as a module's resources are looked up
// for a caller of no other language: language neutral first, then US
// English, else the first. Gives the entry's offset in `entries`.
namespace {
std::size_t preferred_language(const std::vector<std::uint8_t>& entries) {
  // Columns: language id, in order of preference.
  constexpr std::uint32_t kPreferred[] = {0x0000, 0x0409};
  for (const std::uint32_t language : kPreferred)
    for (std::size_t at = 0; at + 8 <= entries.size(); at += 8)
      if (le32(entries.data() + at) == language) return at;
  return 0;
}
}  // namespace

std::vector<std::uint8_t> ResourceReader::version_block() const {
  const auto names = subdirectory_of(0, kResourceVersion);
  if (!names) return {};
  const auto languages = subdirectory_of(*names, std::nullopt);
  if (!languages) return {};
  const std::vector<std::uint8_t> entries = directory_entries(*languages);
  if (entries.empty()) return {};
  const std::uint32_t leaf = le32(entries.data() + preferred_language(entries) + 4);
  if ((leaf & kHighBit) != 0) return {};

  std::uint8_t data[16];  // OffsetToData (an address), Size, CodePage, Reserved
  if (!read_resource(leaf, data, sizeof data)) return {};
  const std::uint32_t address = le32(data);
  const std::uint32_t size = le32(data + 4);
  std::uint8_t length[2];
  const auto at = file_offset(address, sizeof length);
  if (!at || !file_.read(*at, length, sizeof length)) return {};
  const std::size_t block_size = le16(length);  // the block's own wLength
  if (block_size < kMinVersionBlock || block_size > size) return {};
  const auto block_at = file_offset(address, block_size);
  std::vector<std::uint8_t> block(block_size);
  if (!block_at || !file_.read(*block_at, block.data(), block.size())) return {};
  return block;
}

}  // namespace

namespace {

constexpr std::uint16_t kNeResourceVersion = 0x8010;  // RT_VERSION as an NE type id (high bit: an id)
constexpr std::size_t kNeMaxTypes = 256;              // more resource types than any module has
constexpr std::size_t kNeMinVersionBlock = 4;         // wLength, wValueLength

// The first version resource of a 16-bit module whose NE header is at ne_at:
// the resource table is a shift count, then per type its id, count and the
// entries (offset and length in units of 1 << shift, flags, id, reserved).
std::vector<std::uint8_t> ne_version_block(const ModuleFile& file, std::uint64_t ne_at) {
  std::uint8_t header[0x26];
  if (!file.read(ne_at, header, sizeof header)) return {};
  std::uint64_t at = ne_at + le16(header + 0x24);
  std::uint8_t word[2];
  if (!file.read(at, word, sizeof word)) return {};
  const unsigned shift = le16(word);
  if (shift > 16) return {};
  at += 2;
  for (std::size_t types = 0; types < kNeMaxTypes; ++types) {
    std::uint8_t type[8];  // id, count, reserved
    if (!file.read(at, type, sizeof type)) return {};
    const std::uint16_t id = le16(type);
    if (id == 0) return {};
    const std::size_t count = le16(type + 2);
    at += sizeof type;
    if (id == kNeResourceVersion && count > 0) {
      std::uint8_t entry[12];
      if (!file.read(at, entry, sizeof entry)) return {};
      const std::uint64_t offset = std::uint64_t{le16(entry)} << shift;
      const std::uint64_t length = std::uint64_t{le16(entry + 2)} << shift;
      std::uint8_t own[2];
      if (!file.read(offset, own, sizeof own)) return {};
      const std::size_t block_size = le16(own);
      if (block_size < kNeMinVersionBlock || block_size > length) return {};
      std::vector<std::uint8_t> block(block_size);
      if (!file.read(offset, block.data(), block.size())) return {};
      return block;
    }
    at += 12 * count;
  }
  return {};
}

}  // namespace

std::vector<std::uint8_t> module_version_block(int fd) {
  if (fd < 0) return {};
  const ModuleFile file(fd);
  std::uint8_t dos[64];
  if (!file.read(0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return {};
  std::uint8_t signature[2];
  const std::uint64_t header_at = le32(dos + 0x3c);
  if (file.read(header_at, signature, sizeof signature) && signature[0] == 'N' && signature[1] == 'E')
    return ne_version_block(file, header_at);
  ResourceReader reader(file);
  if (!reader.load_headers()) return {};
  return reader.version_block();
}
