#pragma once

#include <cstdint>
#include <string>

namespace qz::scene {
struct Texture;
}

namespace qz::render {

/// How many leading mip levels of `texture` form a valid chain (each level
/// half the size of the one before, never below 1, holding exactly the bytes
/// its format needs). `message` (passed empty) stays empty when every level
/// is usable and otherwise says why levels were rejected; a result of 0
/// means no GPU texture is to be made.
uint32_t usableMipCount(const scene::Texture& texture, std::string& message);

} // namespace qz::render
