#pragma once

#include "support/archive/Drm.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// A 60-byte stage record: code at 0, kind at 2, flags at 8, delay (i32)
/// at 28, three floats at 32, reset time (i32) at 56.
struct BreakableStageRecord {
    int16_t code = 0;
    uint16_t kind = 0;
    uint32_t flags = 0;
    int32_t delay = 0;
    std::array<float, 3> vector{};
    int32_t resetTime = 0;
};

/// A 28-byte condition record: trigger bits at 0, floats at 4 and 8, the
/// damage type count at 12 and its list pointer at 16, extra bits at 20 and
/// the stage pointer at 24 (`stage` indexes BreakableRecord::stages; empty
/// for no pointer).
struct BreakableConditionRecord {
    uint32_t triggers = 0;
    float a = 0.0f;
    float b = 0.0f;
    std::vector<int32_t> damageTypes{};
    std::optional<uint32_t> damageTypeCount = std::nullopt; ///< written instead of damageTypes.size()
    uint32_t extraTriggers = 0;
    std::optional<size_t> stage = std::nullopt;
};

/// The breakable fields of a kind-30 data record (96 bytes from the record
/// start): the hit count at 16, the 32-byte piece records (model number at
/// +10) through the pointer at 24 with their count at 28, the condition
/// count at 40 and the condition records through the pointer at 52.
struct BreakableRecord {
    uint16_t hitCount = 1;
    std::vector<uint8_t> pieceModels{};
    std::optional<uint32_t> pieceCount = std::nullopt;
    bool piecePointer = true;
    std::vector<BreakableConditionRecord> conditions{};
    std::optional<uint32_t> conditionCount = std::nullopt;
    bool conditionPointer = true;
    std::vector<BreakableStageRecord> stages{};
};

/// Writes the breakable fields into the data record of `file` (an
/// objectPhysicsDrm file whose data block has kind 30): the record is the
/// target of the ObjectBase section's slot 200; the arrays go at the end
/// of the section.
void addBreakableRecord(DrmFile& file, const BreakableRecord& record);

} // namespace qz::testkit
