#include "importer/StringScan.h"

#include "importer/Text.h"

#include <algorithm>
#include <cstring>

namespace qz::importer {
namespace {

bool isNameByte(uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_';
}

constexpr size_t kMinHarvest = 3;
constexpr size_t kMaxHarvest = 64;

} // namespace

void harvestStrings(std::span<const uint8_t> bytes, StringSet& strings) {
    size_t i = 1;
    while (i < bytes.size()) {
        if (bytes[i - 1] != 0 || !isNameByte(bytes[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < bytes.size() && isNameByte(bytes[end])) ++end;
        const size_t length = end - i;
        if (end < bytes.size() && bytes[end] == 0 && length >= kMinHarvest && length <= kMaxHarvest)
            strings.insert(toLower(std::string(reinterpret_cast<const char*>(bytes.data() + i), length)));
        i = end + 1;
    }
}

std::vector<std::string> musicNames(std::span<const uint8_t> bytes) {
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    const size_t length = bytes.size();
    const size_t prefix = kMusicFolderPrefix.size();
    std::vector<std::string> names;
    size_t at = 0;
    while (length - at >= prefix) {
        const void* slash = std::memchr(text + at, '\\', length - at);
        if (!slash) break;
        const size_t candidate = size_t(static_cast<const char*>(slash) - text);
        if (length - candidate < prefix) break;
        if (std::memcmp(text + candidate, kMusicFolderPrefix.data(), prefix) != 0) {
            at = candidate + 1;
            continue;
        }
        const size_t start = candidate + prefix;
        if (start == length) break;
        if (const void* end = std::memchr(text + start, '\\', length - start)) {
            const size_t nameLength = size_t(static_cast<const char*>(end) - text) - start;
            if (nameLength <= kMaxMusicNameBytes) names.push_back(toLower(std::string(text + start, nameLength)));
        }
        at = start;
    }
    return names;
}

} // namespace qz::importer
