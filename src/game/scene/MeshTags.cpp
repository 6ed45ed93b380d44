#include "game/scene/MeshTags.h"

#include <cctype>
#include <cstdint>

namespace qz::app {

namespace {

constexpr std::string_view kIntroTag = " @intro ";
constexpr std::string_view kSectionTag = " @section ";
constexpr std::string_view kModelTag = " @model ";

} // namespace

int32_t tagNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // strtol saturates at the long range; the value is then truncated.
    constexpr uint64_t kLimit = uint64_t(1) << 63;
    uint64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = uint64_t(text[i] - '0');
        if (saturated || value > (kLimit - digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 + digit;
    }
    if (!negative && value == kLimit) saturated = true;
    int64_t result;
    if (saturated)
        result = negative ? INT64_MIN : INT64_MAX;
    else if (negative && value == kLimit)
        result = INT64_MIN;
    else
        result = negative ? -int64_t(value) : int64_t(value);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(result)));
}

std::optional<IntroTag> findIntroTag(std::string_view name) {
    if (name.size() < kIntroTag.size()) return std::nullopt;
    const size_t at = name.rfind(kIntroTag);
    if (at == std::string_view::npos) return std::nullopt;
    return IntroTag{at, tagNumber(name.substr(at + kIntroTag.size()))};
}

std::optional<SectionTag> findSectionTag(std::string_view name, size_t introPosition) {
    const size_t section = name.find(kSectionTag, introPosition);
    if (section == std::string_view::npos) return std::nullopt;
    SectionTag tag;
    tag.section = tagNumber(name.substr(section + kSectionTag.size()));
    const size_t model = name.find(kModelTag, section);
    if (model != std::string_view::npos) tag.model = tagNumber(name.substr(model + kModelTag.size()));
    return tag;
}

} // namespace qz::app
