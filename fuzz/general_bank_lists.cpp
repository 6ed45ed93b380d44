// The general bank's five menu lists out of a section file. Malformed input
// may only raise FormatError; the lists are kept only all five together.
#include "DrmInput.h"
#include "formats/BankList.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::optional<qz::vrx::Drm> parsed = qz::fuzz::parseDrmInput(data, size);
    if (!parsed) return 0;
    qz::vrx::Drm& drm = *parsed;
    qz::formats::GeneralBankLists lists;
    try {
        lists = qz::formats::readGeneralBankLists(drm);
    } catch (const qz::vrx::FormatError&) {
        return 0;
    }
    const std::vector<qz::formats::BankEntry>* all[] = {&lists.list6, &lists.list5, &lists.list7, &lists.list4,
                                                        &lists.list9};
    for (const auto* list : all) {
        if (lists.present == list->empty()) __builtin_trap();
        for (const qz::formats::BankEntry& e : *list)
            if (e.name.size() > drm.bytes.size() || e.secondName.size() > drm.bytes.size()) __builtin_trap();
    }
    return 0;
}
