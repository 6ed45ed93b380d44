#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qz::app {

/// The number after a tag, read as C's strtol reads base 10 (leading white
/// space and a sign allowed, digits up to the first other character, 0 when
/// none follows), truncated to 32 bits.
int32_t tagNumber(std::string_view text);

/// The last " @intro " tag of a mesh name: where it starts and the intro
/// number after it. Names of fewer than 8 characters carry none.
struct IntroTag {
    size_t position = 0;
    int32_t intro = 0;
};
std::optional<IntroTag> findIntroTag(std::string_view name);

/// The section and model tags of a name whose intro tag starts at
/// `introPosition`: " @section <s>" after it, then " @model <m>" after
/// that (-1 when absent). Empty without a section tag.
struct SectionTag {
    int32_t section = 0;
    int32_t model = -1;
};
std::optional<SectionTag> findSectionTag(std::string_view name, size_t introPosition);

} // namespace qz::app
