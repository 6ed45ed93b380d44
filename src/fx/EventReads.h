#pragma once

// The event list reader over a read's shared look-ups; not part of this
// library's interface.

#include "fx/Event.h"
#include "fx/FileReads.h"

namespace qz::fx::detail {

/// readEvents with the relocation maps of `file`.
std::vector<Event> readEvents(FileReads& file, unsigned section, uint32_t offset);

} // namespace qz::fx::detail
