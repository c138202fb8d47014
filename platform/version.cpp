// Stand-ins for the Windows version library on systems that are not Windows:
// the version resource of a module file and the queries into it.
//
// Why our own reader: the PE library that Debian ships is an old release that
// does not hand back a resource's raw bytes, and the version queries work on
// exactly those bytes; reading the few headers involved is short (pe_resource.cpp).
//
// The caller's buffer holds the raw block (UTF-16, as stored in the file)
// followed by a second area of the same size with an 8-bit copy of every
// string value, each at the offset of its UTF-16 original (a 16-bit
// module's block is 8-bit already and needs no copy). The block's own
// length (its first word) tells how far both areas reach, so the queries find
// their bounds in the buffer alone, and the strings they return live as long
// as the buffer does.
#include "platform/dos_path.h"
#include "platform/pe_resource.h"
#include "platform/winapi.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kHeaderSize = 6;        // wLength, wValueLength, wType
constexpr std::size_t kNarrowHeaderSize = 4;  // a 16-bit module's block: wLength, wValueLength
constexpr char kRootKey[] = "VS_VERSION_INFO";
constexpr std::uint16_t kTextValue = 1;  // wType of a node whose value is UTF-16 text
constexpr std::uint32_t kFixedSignature = 0xFEEF04BDu;
constexpr int kMaxDepth = 8;  // the tree has four levels; deeper nodes are not converted

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::size_t align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

unsigned lower_ascii(unsigned c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// One node of the VS_VERSIONINFO tree, as offsets into the block.
struct Node {
  std::size_t end;        // one past the node's last byte
  std::size_t key;        // first UTF-16 unit of the key
  std::size_t key_units;  // without the terminating zero
  std::size_t value;      // first byte of the value
  std::size_t value_bytes;
  std::size_t children;  // first child, or `end`
  std::uint16_t type;
};

// The tree inside [0, limit) of `block`. Every node must lie within its
// parent and hold a terminated key; a node that does not ends the walk of its
// parent's children. A 16-bit module's block is narrow: no wType, and keys
// and values in 8-bit characters, as they are to be handed out.
class VersionTree {
 public:
  VersionTree(const std::uint8_t* block, std::size_t limit)
      : block_(block),
        limit_(limit),
        narrow_(limit >= kNarrowHeaderSize + sizeof kRootKey &&
                std::memcmp(block + kNarrowHeaderSize, kRootKey, sizeof kRootKey) == 0) {}

  bool narrow() const { return narrow_; }

  bool parse(std::size_t at, std::size_t parent_end, Node& node) const {
    const std::size_t header = narrow_ ? kNarrowHeaderSize : kHeaderSize;
    if (at > parent_end || parent_end - at < header) return false;
    const std::size_t length = le16(block_ + at);
    if (length < header || length > parent_end - at) return false;
    node.end = at + length;
    node.type = narrow_ ? 0 : le16(block_ + at + 4);
    node.key = at + header;
    const std::size_t width = narrow_ ? 1 : 2;
    std::size_t unit = node.key;
    while (unit + width <= node.end && (narrow_ ? block_[unit] : le16(block_ + unit)) != 0) unit += width;
    if (unit + width > node.end) return false;
    node.key_units = (unit - node.key) / width;
    node.value = std::min(align4(unit + width), node.end);
    const std::size_t declared = le16(block_ + at + 2);
    node.value_bytes = std::min(node.type == kTextValue ? declared * 2 : declared, node.end - node.value);
    node.children = std::min(align4(node.value + node.value_bytes), node.end);
    return true;
  }

  bool root(Node& node) const { return parse(0, limit_, node); }

  // Calls visit(child) for each child of `parent`, in order, while it returns false.
  template <class Visit>
  bool find_child(const Node& parent, Visit visit, Node& found) const {
    for (std::size_t at = parent.children; at < parent.end; at = align4(found.end)) {
      if (!parse(at, parent.end, found)) return false;
      if (visit(found)) return true;
    }
    return false;
  }

  bool key_is(const Node& node, std::string_view name) const {
    if (node.key_units != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const unsigned unit = narrow_ ? block_[node.key + i] : le16(block_ + node.key + 2 * i);
      if (lower_ascii(unit) != lower_ascii(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
  }

 private:
  const std::uint8_t* block_;
  std::size_t limit_;
  bool narrow_;
};

// Writes the 8-bit copy of a text value into the second area: characters
// above 255 become '?', a surrogate pair one '?'. The copy never outgrows the
// original's bytes, so it stays inside the area.
void convert_text(std::uint8_t* buffer, std::size_t limit, const Node& node) {
  const std::size_t units = node.value_bytes / 2;
  if (units == 0) return;
  std::uint8_t* out = buffer + limit + node.value;
  for (std::size_t i = 0; i < units; ++i) {
    const unsigned unit = le16(buffer + node.value + 2 * i);
    if (unit == 0) break;
    const bool pair = unit >= 0xD800 && unit < 0xDC00 && i + 1 < units &&
                      le16(buffer + node.value + 2 * i + 2) >= 0xDC00 && le16(buffer + node.value + 2 * i + 2) < 0xE000;
    if (pair) ++i;
    *out++ = unit <= 0xFF ? static_cast<std::uint8_t>(unit) : static_cast<std::uint8_t>('?');
  }
  *out = 0;
}

void convert_all(std::uint8_t* buffer, std::size_t limit, const VersionTree& tree, const Node& node, int depth) {
  if (node.type == kTextValue) convert_text(buffer, limit, node);
  if (depth >= kMaxDepth) return;
  Node child;
  tree.find_child(
      node,
      [&](const Node& found) {
        convert_all(buffer, limit, tree, found, depth + 1);
        return false;
      },
      child);
}

std::vector<std::uint8_t> read_block(LPCSTR name) {
  if (name == nullptr) return {};
  const int fd = dos_open(name, O_RDONLY);
  if (fd < 0) return {};
  std::vector<std::uint8_t> block = module_version_block(fd);
  close(fd);
  return block;
}

}  // namespace

extern "C" {

DWORD GetFileVersionInfoSizeA(LPCSTR name, DWORD* handle) {
  if (handle != nullptr) *handle = 0;
  const std::vector<std::uint8_t> block = read_block(name);
  return static_cast<DWORD>(block.size() * 2);
}

BOOL GetFileVersionInfoA(LPCSTR name, DWORD /*handle*/, DWORD size, LPVOID data) {
  if (data == nullptr) return 0;
  const std::vector<std::uint8_t> block = read_block(name);
  // A buffer smaller than the size asked for gets the front of the block, with
  // the block's length shortened to what both areas can hold.
  const std::size_t limit = std::min<std::size_t>(block.size(), size / 2);
  if (limit < kHeaderSize) return 0;
  auto* buffer = static_cast<std::uint8_t*>(data);
  std::memcpy(buffer, block.data(), limit);
  buffer[0] = static_cast<std::uint8_t>(limit & 0xFF);
  buffer[1] = static_cast<std::uint8_t>(limit >> 8);
  std::memset(buffer + limit, 0, limit);
  const VersionTree tree(buffer, limit);
  Node root;
  if (!tree.narrow() && tree.root(root)) convert_all(buffer, limit, tree, root, 0);
  return 1;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR sub_block, LPVOID* value, UINT* length) {
  if (block == nullptr || sub_block == nullptr || value == nullptr) return 0;
  const auto* buffer = static_cast<const std::uint8_t*>(block);
  const std::size_t limit = le16(buffer);
  const VersionTree tree(buffer, limit);
  Node node;
  if (!tree.root(node)) return 0;

  std::string_view path(sub_block);
  bool at_root = true;
  while (!path.empty()) {
    const std::size_t cut = path.find('\\');
    const std::string_view name = path.substr(0, cut);
    path.remove_prefix(cut == std::string_view::npos ? path.size() : cut + 1);
    if (name.empty()) continue;
    Node child;
    if (!tree.find_child(
            node, [&](const Node& found) { return tree.key_is(found, name); }, child))
      return 0;
    node = child;
    at_root = false;
  }

  if (at_root) {
    if (node.value_bytes < sizeof(VS_FIXEDFILEINFO) || le32(buffer + node.value) != kFixedSignature) return 0;
    *value = const_cast<std::uint8_t*>(buffer + node.value);
    if (length != nullptr) *length = sizeof(VS_FIXEDFILEINFO);
    return 1;
  }
  if (node.type != kTextValue || tree.narrow()) {
    *value = const_cast<std::uint8_t*>(buffer + node.value);
    if (length != nullptr) *length = static_cast<UINT>(node.value_bytes);
    return 1;
  }
  // An empty value still gets a zero byte of the second area: the one of its
  // own offset, or for a value at the very end the node's last header byte,
  // which no copy covers.
  const std::size_t units = node.value_bytes / 2;
  const auto* text = reinterpret_cast<const char*>(buffer + limit + std::min(node.value, limit - 1));
  const std::size_t characters = units > 0 ? strnlen(text, units) : 0;
  *value = const_cast<char*>(text);
  if (length != nullptr) *length = static_cast<UINT>(characters);
  return 1;
}

}  // extern "C"
