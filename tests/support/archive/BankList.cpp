#include "support/archive/BankList.h"

#include "support/archive/Bytes.h"

#include <algorithm>
#include <stdexcept>

namespace qz::testkit {
namespace {

constexpr uint8_t kDtpData = 7;
constexpr uint8_t kFiller = 0xCD;

/// A string waiting to be placed, and the slot whose pointer names it.
struct PendingString {
    uint32_t slot;
    const BankString* string;
};

} // namespace

DrmSection writeBankSection(const BankSection& bank) {
    unsigned listSlots = 0;
    for (const BankList& list : bank.lists) {
        if (list.stride < 20) throw std::invalid_argument("testkit: bank stride below 20");
        listSlots = std::max(listSlots, list.number + 1);
    }

    DrmSection section;
    section.type = kDtpData;
    section.id = bank.id;
    Bytes b;
    b.zeros(8 * size_t(listSlots));

    std::vector<PendingString> strings;
    for (const BankList& list : bank.lists) {
        const uint32_t header = 8 * list.number;
        b.putU32(header, list.countOverride.value_or(uint32_t(list.records.size())));
        const uint32_t start = uint32_t(b.size());
        const uint32_t target = list.startOverride.value_or(start);
        b.putU32(header + 4, target);
        if (list.withPointer) section.localPointers.emplace_back(header + 4, target);
        for (const BankRecord& record : list.records) {
            const size_t at = b.size();
            b.u32(record.first).i32(record.value).u32(0).u32(0).u32(0);
            while (b.size() < at + list.stride) b.u8(kFiller);
            b.putU32(at + 12, 0xCDCDCDCDu);
            if (record.secondName) strings.push_back({uint32_t(at + 8), &*record.secondName});
            if (record.name) strings.push_back({uint32_t(at + 16), &*record.name});
        }
    }

    for (size_t i = 0; i < strings.size(); ++i) {
        const auto [slot, string] = strings[i];
        const uint32_t target = string->targetOverride.value_or(uint32_t(b.size()));
        const bool last = i + 1 == strings.size();
        b.str(string->text, !(last && bank.lastStringUnterminated));
        b.putU32(slot, target);
        if (string->viaSection)
            section.crossPointers.push_back(CrossPointer{slot, *string->viaSection, target});
        else
            section.localPointers.emplace_back(slot, target);
    }
    section.data = std::move(b).data();
    return section;
}

} // namespace qz::testkit
