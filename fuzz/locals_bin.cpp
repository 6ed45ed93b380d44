// Fuzzes the locals.bin reader: parse, then look up every string and a few
// indices outside the table.
#include "formats/text/LocalText.h"
#include "vrx/FormatError.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using qz::formats::LocalText;

/// True when `text` is the empty string, the invalid-text marker or a view
/// into the table's own bytes.
bool plausible(const LocalText& table, std::string_view text) {
    if (text.empty() || text == LocalText::kInvalidUtf8) return true;
    const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
    return begin >= table.bytes.data() && begin + text.size() < table.bytes.data() + table.bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const LocalText table = qz::formats::parseLocalText(std::vector<uint8_t>(data, data + size));
        const size_t count = table.offsets.size();
        for (size_t i = 0; i < count && i <= size_t(INT_MAX); ++i)
            if (!plausible(table, table.get(int(i)))) __builtin_trap();
        const int past = count > size_t(INT_MAX) ? INT_MAX : int(count);
        for (int index : {-1, INT_MIN, past, INT_MAX})
            if (index >= past || index < 0)
                if (table.get(index) != LocalText::kOutOfRange) __builtin_trap();
    } catch (const qz::vrx::FormatError&) {
    }
    return 0;
}
