// The entry points are called as the host calls them, so that the object
// lookup through VNGETPOINTER is part of every measured call.
#include "bench/engine/engine_runs.h"

#include "bench/engine/null_host.h"
#include "plugin/entry_points.h"

EngineSlot::EngineSlot(const std::string& argline) {
  null_host::set_args(argline);
  char title[VN_TITLE_SIZE];
  PLUGTYPE(null_host::slot(), title);
}

EngineSlot::~EngineSlot() { PLUGDESTROY(null_host::slot()); }

std::uint16_t EngineSlot::process() { return PLUGPROCESS(null_host::slot()); }

std::uint16_t EngineSlot::dialog() { return PLUGDIALOG(null_host::slot(), 1); }
