#pragma once

#include "support/archive/Drm.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::testkit {

/// The colour record of an irradiance region: colour bytes at 74..76, f32
/// at 80 and 84.
struct IrradianceColourRecord {
    std::array<uint8_t, 3> colour{};
    float value80 = 0.0f;
    float value84 = 0.0f;
};

/// A probe record: position at 0, 27 coefficients from 12, neighbour count
/// at 120, neighbour pointer slots from 124.
struct IrradianceProbeRecord {
    glm::vec3 position{0.0f};
    std::array<float, 27> coefficients{};
    std::vector<uint32_t> neighbours; ///< indices into IrradianceData::probes
};

/// A region record: colour pointer at 24, probe count at 32, probe pointer
/// slots from 36.
struct IrradianceRegionRecord {
    std::optional<IrradianceColourRecord> colour; ///< written after the region
    std::vector<uint32_t> probes;                 ///< indices into IrradianceData::probes
};

struct IrradianceData {
    std::vector<IrradianceRegionRecord> regions;
    std::vector<IrradianceProbeRecord> probes;
};

/// Where the records of an irradiance section lie.
struct IrradianceLayout {
    std::vector<uint32_t> regions; ///< offset of each region record
    std::vector<uint32_t> probes;  ///< offset of each probe record
};

/// An irradiance dtpdata section (type 7, id `id`): region count at 0,
/// region pointer slots from 8, then the regions with their colour records,
/// then the probes. Every pointer is local. `layout`, when given, receives
/// the records' offsets.
DrmSection irradianceSection(uint32_t id, const IrradianceData& data, IrradianceLayout* layout = nullptr);

} // namespace qz::testkit
