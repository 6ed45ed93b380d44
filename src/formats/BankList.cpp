#include "formats/BankList.h"

#include "vrx/ByteView.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace qz::formats {
namespace {

/// Record bytes that are read as words: the first word and the value.
constexpr uint64_t kWordBytes = 8;
/// Offsets of the string pointer slots inside a record.
constexpr uint64_t kNameSlot = 16;
constexpr uint64_t kSecondNameSlot = 8;
/// The stride of records that carry a second string.
constexpr unsigned kTwoNameStride = 24;

/// The pointer recorded for `slot`; slots beyond 32 bits hold none.
std::optional<vrx::Pointer> pointerAt(const std::unordered_map<uint32_t, vrx::Pointer>& pointers, uint64_t slot) {
    if (slot > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    const auto it = pointers.find(uint32_t(slot));
    if (it == pointers.end()) return std::nullopt;
    return it->second;
}

/// The string that the pointer at `slot` names in the bank section: its
/// bytes up to the first NUL or the section's end; empty when the pointer is
/// missing or leads elsewhere.
std::string stringAt(const vrx::Drm::Section& section, unsigned sectionIndex,
                     const std::unordered_map<uint32_t, vrx::Pointer>& pointers, uint64_t slot) {
    const std::optional<vrx::Pointer> target = pointerAt(pointers, slot);
    const vrx::ByteView data = section.data;
    if (!target || target->section != sectionIndex || target->offset >= data.size) return {};
    const char* begin = reinterpret_cast<const char*>(data.data) + target->offset;
    const size_t available = data.size - target->offset;
    const void* nul = std::memchr(begin, 0, available);
    return std::string(begin, nul ? size_t(static_cast<const char*>(nul) - begin) : available);
}

} // namespace

std::vector<BankEntry> readBankList(const vrx::Drm::Section& section, unsigned sectionIndex,
                                    const std::unordered_map<uint32_t, vrx::Pointer>& pointers, unsigned list,
                                    unsigned stride) {
    const vrx::ByteView data = section.data;
    const uint64_t header = uint64_t(list) * 8;
    const std::optional<vrx::Pointer> first = pointerAt(pointers, header + 4);
    if (!first || stride == 0 || !vrx::fits(data.size, header, 4)) return {};
    const uint32_t count = vrx::loadU32(data.data + header);
    const uint64_t start = first->offset;

    // Every record that fits lies inside the section, so the section's size
    // bounds the list whatever the count says.
    const uint64_t room = start <= data.size ? (data.size - start) / stride : 0;
    std::vector<BankEntry> entries;
    entries.reserve(size_t(std::min<uint64_t>(count, room)));
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = start + i * stride;
        // All in 64 bits: start < 2^32 and (i + 1) x stride < 2^64 - 2^32.
        if (start + (i + 1) * stride > data.size || at + kWordBytes > data.size) break;
        BankEntry entry;
        entry.key = uint16_t(vrx::loadU32(data.data + at));
        entry.value = int32_t(vrx::loadU32(data.data + at + 4));
        entry.name = stringAt(section, sectionIndex, pointers, at + kNameSlot);
        if (stride == kTwoNameStride) entry.secondName = stringAt(section, sectionIndex, pointers, at + kSecondNameSlot);
        entries.push_back(std::move(entry));
    }
    return entries;
}

GeneralBankLists readGeneralBankLists(const vrx::Drm& bank) {
    constexpr uint8_t kDataSection = 7;
    constexpr uint32_t kListsId = 36;
    for (unsigned index = 0; index < bank.sections.size(); ++index) {
        const vrx::Drm::Section& section = bank.sections[index];
        if (section.type != kDataSection || section.id != kListsId) continue;
        const std::unordered_map<uint32_t, vrx::Pointer> pointers = bank.relocations(index);
        GeneralBankLists lists;
        lists.list6 = readBankList(section, index, pointers, 6, 28);
        lists.list5 = readBankList(section, index, pointers, 5, 28);
        lists.list7 = readBankList(section, index, pointers, 7, 28);
        lists.list4 = readBankList(section, index, pointers, 4, 28);
        lists.list9 = readBankList(section, index, pointers, 9, kTwoNameStride);
        if (lists.list6.empty() || lists.list5.empty() || lists.list7.empty() || lists.list4.empty() ||
            lists.list9.empty())
            return {};
        lists.present = true;
        return lists;
    }
    return {};
}

} // namespace qz::formats
