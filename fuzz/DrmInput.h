// The input of a fuzz target read as a section file.
#pragma once

#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::fuzz {

/// The section file in `size` bytes at `data`, or nothing when the bytes are
/// not one (the reader's FormatError).
inline std::optional<vrx::Drm> parseDrmInput(const uint8_t* data, size_t size) {
    try {
        return vrx::parseDrm(std::vector<uint8_t>(data, data + size));
    } catch (const vrx::FormatError&) {
        return std::nullopt;
    }
}

} // namespace qz::fuzz
