// The module's object in the null host's slot, made and ended as a host makes
// and ends it, and one call of the dialog builder or the answer writer.
#pragma once

#include <cstdint>
#include <string>

class EngineSlot {
 public:
  // PLUGTYPE with the slot's argument line in place.
  explicit EngineSlot(const std::string& argline);
  // PLUGDESTROY.
  ~EngineSlot();
  EngineSlot(const EngineSlot&) = delete;
  EngineSlot& operator=(const EngineSlot&) = delete;

  std::uint16_t process();  // PLUGPROCESS
  std::uint16_t dialog();   // PLUGDIALOG, closed with OK
};
