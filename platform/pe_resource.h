// The raw version resource of a Windows module file (PE32, PE32+, or a 16-bit
// NE module), read with every offset and size checked against the file.
#pragma once

#include <cstdint>
#include <vector>

// The VS_VERSIONINFO block of the module open as `fd` (the RT_VERSION
// resource: its first name, and of its languages neutral, US English or the
// first; for an NE module its first version resource, a block of 8-bit keys
// and texts), exactly as long as the block's own length says; empty when the
// file is missing, is no module, has no version resource or is damaged where
// the block is found. The descriptor stays open.
std::vector<std::uint8_t> module_version_block(int fd);
