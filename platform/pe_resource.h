// The raw version resource of a Windows module file (PE32 or PE32+), read
// with every offset and size of the file checked against the file's bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The VS_VERSIONINFO block of the module at native_path (the RT_VERSION
// resource, its first name, its first language), exactly as long as the
// block's own length says; empty when the file is missing, is no module, has
// no version resource or is damaged where the block is found.
std::vector<std::uint8_t> pe_version_block(const std::string& native_path);
