// The breakable fields of an object's data record, byte by byte.
#include "support/physics/BreakableRecord.h"

#include "support/archive/Bytes.h"
#include "support/physics/PhysicsModel.h"

#include <stdexcept>

namespace qz::testkit {

void addBreakableRecord(DrmFile& file, const BreakableRecord& record) {
    DrmSection& base = file.sections.at(kPhysicsBaseSection);
    uint32_t r = 0;
    bool found = false;
    for (const auto& [slot, target] : base.localPointers)
        if (slot == 200) {
            r = target;
            found = true;
        }
    if (!found) throw std::logic_error("testkit: the object file has no data record");
    Bytes bytes(std::move(base.data));
    bytes.padTo(r + 96);
    const auto here = [&] {
        bytes.align(4);
        return uint32_t(bytes.size());
    };
    const auto pointer = [&](uint32_t slot, uint32_t target) { base.localPointers.push_back({slot, target}); };
    bytes.putU16(r + 16, record.hitCount);
    bytes.putU32(r + 28, record.pieceCount.value_or(uint32_t(record.pieceModels.size())));
    if (record.piecePointer) {
        const uint32_t pieces = here();
        bytes.padTo(pieces + 32 * record.pieceModels.size());
        for (size_t k = 0; k < record.pieceModels.size(); ++k) bytes.putU8(pieces + 32 * k + 10, record.pieceModels[k]);
        pointer(r + 24, pieces);
    }
    std::vector<uint32_t> stages;
    for (const BreakableStageRecord& s : record.stages) {
        const uint32_t at = here();
        bytes.padTo(at + 60);
        bytes.putU16(at, uint16_t(s.code)).putU16(at + 2, s.kind).putU32(at + 8, s.flags);
        bytes.putU32(at + 28, uint32_t(s.delay));
        for (size_t k = 0; k < 3; ++k) bytes.putF32(at + 32 + 4 * k, s.vector[k]);
        bytes.putU32(at + 56, uint32_t(s.resetTime));
        stages.push_back(at);
    }
    bytes.putU32(r + 40, record.conditionCount.value_or(uint32_t(record.conditions.size())));
    if (record.conditionPointer) {
        const uint32_t conditions = here();
        bytes.padTo(conditions + 28 * record.conditions.size());
        pointer(r + 52, conditions);
        for (size_t j = 0; j < record.conditions.size(); ++j) {
            const BreakableConditionRecord& c = record.conditions[j];
            const uint32_t e = conditions + uint32_t(28 * j);
            bytes.putU32(e, c.triggers).putF32(e + 4, c.a).putF32(e + 8, c.b);
            bytes.putU32(e + 12, c.damageTypeCount.value_or(uint32_t(c.damageTypes.size())));
            bytes.putU32(e + 20, c.extraTriggers);
            if (c.stage) pointer(e + 24, stages.at(*c.stage));
            if (!c.damageTypes.empty()) {
                const uint32_t list = here();
                for (const int32_t t : c.damageTypes) bytes.i32(t);
                pointer(e + 16, list);
            }
        }
    }
    base.data = std::move(bytes).data();
}

} // namespace qz::testkit
