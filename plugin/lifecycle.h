// The start of a slot's object, shared by PLUGTYPE and by anyone who needs
// to start a Plugin subclass the same way.
#pragma once

#include "plugin/plugin.h"

#include <cstdint>

// Asks the new object for its type and title (or module name and arguments,
// for type 3), lets it load its language, and stores it with the host. A null
// object (allocation failed) stores nothing and gives 0.
std::uint16_t start_object(Plugin* object, LPSLOT slot, char* title);
