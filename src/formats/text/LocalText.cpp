#include "formats/text/LocalText.h"

#include "formats/text/Language.h"
#include "vrx/BigfileSet.h"
#include "vrx/ByteView.h"
#include "vrx/FormatError.h"

#include <cstring>
#include <string>

namespace qz::formats {
namespace {

constexpr std::string_view kLocalsName = "pc-w\\local\\locals.bin";

/// Byte length of the sequence that `lead` starts; 0 for a byte that cannot
/// start one.
size_t sequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC2) return 0; // a following byte, or the overlong leads 0xC0 and 0xC1
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead <= 0xF4) return 4;
    return 0;
}

bool isFollowingByte(uint8_t b) {
    return b >= 0x80 && b != 0xC0 && b != 0xC1 && b < 0xF5;
}

/// The table's UTF-8 check: lead bytes 0xC0, 0xC1, 0x80 to 0xBF and above
/// 0xF4 are refused, and every following byte must be present and lie in
/// 0x80 to 0xBF or 0xC2 to 0xF4. Overlong forms, surrogates and code points
/// above U+10FFFF are not looked for.
bool passesUtf8Check(std::string_view text) {
    size_t p = 0;
    while (p < text.size()) {
        const size_t length = sequenceLength(uint8_t(text[p]));
        if (length == 0 || text.size() - p < length) return false;
        for (size_t k = 1; k < length; ++k)
            if (!isFollowingByte(uint8_t(text[p + k]))) return false;
        p += length;
    }
    return true;
}

/// One past the position of the last NUL of `bytes`; 0 when there is none.
/// A string starting at an offset below it is NUL-terminated within the file.
size_t terminatedBelow(const std::vector<uint8_t>& bytes) {
    for (size_t i = bytes.size(); i > 0; --i)
        if (bytes[i - 1] == 0) return i;
    return 0;
}

} // namespace

std::string_view LocalText::get(int index) const {
    if (index < 0 || size_t(index) >= offsets.size()) return kOutOfRange;
    const uint32_t offset = offsets[size_t(index)];
    if (offset == 0) return {};
    // parseLocalText guarantees offset < size and a NUL at or after it; a
    // table assembled by hand is still read only inside its bytes.
    if (offset >= bytes.size()) return kOutOfRange;
    const char* begin = reinterpret_cast<const char*>(bytes.data()) + offset;
    const size_t available = bytes.size() - offset;
    const void* nul = std::memchr(begin, 0, available);
    const size_t length = nul ? size_t(static_cast<const char*>(nul) - begin) : available;
    const std::string_view text(begin, length);
    return passesUtf8Check(text) ? text : kInvalidUtf8;
}

LocalText parseLocalText(std::vector<uint8_t> bytes) {
    const size_t size = bytes.size();
    if (size < 8) throw vrx::FormatError("locals.bin: truncated header");
    const uint32_t count = vrx::loadU32(bytes.data() + 4);
    if (count > size / 4 - 2) throw vrx::FormatError("locals.bin: offset table truncated");

    // A string is terminated when some NUL lies at or after its offset.
    // Finding the last NUL once keeps the check linear however many strings
    // share the same bytes.
    const size_t limit = terminatedBelow(bytes);

    LocalText table;
    table.header = vrx::loadU32(bytes.data());
    table.offsets.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = vrx::loadU32(bytes.data() + 8 + size_t(i) * 4);
        if (offset != 0 && offset >= limit)
            throw vrx::FormatError("locals.bin: string " + std::to_string(i) + " truncated");
        table.offsets.push_back(offset);
    }
    table.bytes = std::move(bytes);
    return table;
}

std::optional<LocalText> loadLocalText(const std::filesystem::path& gameDir, unsigned language) {
    std::optional<std::vector<uint8_t>> bytes;
    {
        const vrx::BigfileSet set(gameDir, languageSpecMask(language));
        bytes = set.read(kLocalsName);
    }
    if (!bytes) return std::nullopt;
    return parseLocalText(std::move(*bytes));
}

} // namespace qz::formats
