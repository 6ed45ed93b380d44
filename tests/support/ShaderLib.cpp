#include "support/ShaderLib.h"

#include "support/Bytes.h"

namespace qz::testkit {

std::vector<uint8_t> writeShaderLib(uint32_t kind, const std::vector<std::optional<ShaderLibRecord>>& slots) {
    Bytes b;
    b.u32(kind).u32(uint32_t(4 * slots.size())).u32(0);
    const size_t table = b.size();
    b.zeros(4 * slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i]) {
            b.putU32(table + 4 * i, 0xFFFFFFFFu);
            continue;
        }
        const ShaderLibRecord& r = *slots[i];
        b.putU32(table + 4 * i, uint32_t(b.size() - 4));
        const uint16_t size = r.recordSize.value_or(uint16_t(16 + r.code.size()));
        b.u32(r.id).u32(uint32_t(r.extra) << 16 | size).u64(r.key).raw(r.code);
    }
    return std::move(b).data();
}

} // namespace qz::testkit
