// The fuzz host: a second implementation of every host function, generated
// from the host API list like the emulator's, whose results and filled
// buffers come from the fuzz input instead of a dialog and a user record.
#pragma once

#include "host/ventarw.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz_host {

// How text answers are made. The first byte of the answers picks the mode,
// by its value modulo 3 in the order below.
enum class TextMode {
  Stream,   // per call, from the answers: empty, the maximum, or a length
  Maximal,  // every text fills its buffer: capacity - 1 characters
  Empty,    // every text is empty
};

// Starts a run: the host's answers, read in call order (past their end every
// number is 0 and every text empty), and the slot's argument line.
void reset(std::string_view answers, std::string argline);

// The handle of the one slot; every call must pass it.
LPSLOT slot();

// How often a host function was called since reset, by export name.
unsigned calls(std::string_view name);

}  // namespace fuzz_host
