#pragma once

// The flashlight's light file: an object section naming a dtpdata record
// whose effect list names light DTPs, as the gear loader reads it.

#include "support/archive/Bytes.h"
#include "support/archive/Drm.h"
#include "support/scene/LightRecord.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One light of the file: its DTP id and record (no record: the id names
/// no section).
struct GearLight {
    uint32_t id = 0;
    std::optional<LightRecord> record;
};

/// The light file: object section (type 11, id 1) whose word at 8 names the
/// record (dtpdata id 900) by an id reference of type 7; the record holds
/// the effect count at 60 and a local pointer at 64 to its effect list at
/// 128, 36-byte entries whose word at 32 is a light id (`ids`, in order);
/// then the light DTPs.
inline DrmFile gearLightFile(const std::vector<uint32_t>& ids, const std::vector<GearLight>& lights) {
    DrmFile file;
    DrmSection object;
    object.type = 11;
    object.id = 1;
    object.data = Bytes().zeros(16).putU32(8, 900).data();
    object.fifthList = {{8, 7}};
    file.sections.push_back(object);

    DrmSection record;
    record.type = 7;
    record.id = 900;
    Bytes data;
    data.zeros(128 + 36 * ids.size()).putU32(60, uint32_t(ids.size()));
    for (size_t k = 0; k < ids.size(); ++k) data.putU32(128 + 32 + 36 * k, ids[k]);
    record.data = data.data();
    record.localPointers = {{64, 128}};
    file.sections.push_back(record);

    for (const GearLight& light : lights)
        if (light.record) file.sections.push_back(lightSection(*light.record, light.id));
    return file;
}

inline LightRecord lightRecord(uint32_t kind, float radius) {
    LightRecord r;
    r.kind = kind;
    r.radius = radius;
    r.intensity = 1.0f;
    r.colour = {255, 128, 0};
    r.rampScale = 0.5f;
    r.curvePresent = 1;
    r.curve.fill(0.25f);
    return r;
}

} // namespace qz::testkit
