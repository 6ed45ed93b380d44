#include "support/level/LevelUnitIrradiance.h"

#include "support/archive/Bytes.h"
#include "support/level/LevelUnit.h"

namespace qz::testkit {
namespace {

constexpr uint8_t kDtpData = 7;
constexpr size_t kColourBytes = 88;
constexpr size_t kProbeHeaderBytes = 124;

} // namespace

DrmSection irradianceSection(uint32_t id, const IrradianceData& data, IrradianceLayout* layout) {
    IrradianceLayout at;
    Bytes b;
    b.u32(uint32_t(data.regions.size())).u32(0).padTo(8 + 4 * data.regions.size());

    std::vector<std::optional<uint32_t>> colours;
    for (const IrradianceRegionRecord& r : data.regions) {
        at.regions.push_back(uint32_t(b.size()));
        Bytes region;
        region.padTo(36 + 4 * r.probes.size());
        region.putU32(32, uint32_t(r.probes.size()));
        b.raw(region);
        colours.emplace_back();
        if (r.colour) {
            colours.back() = uint32_t(b.size());
            Bytes c;
            c.padTo(kColourBytes);
            for (size_t k = 0; k < 3; ++k) c.putU8(74 + k, r.colour->colour[k]);
            c.putF32(80, r.colour->value80).putF32(84, r.colour->value84);
            b.raw(c);
        }
    }
    for (const IrradianceProbeRecord& p : data.probes) {
        at.probes.push_back(uint32_t(b.size()));
        Bytes probe;
        probe.padTo(kProbeHeaderBytes + 4 * p.neighbours.size());
        putVec3(probe, 0, p.position);
        for (size_t i = 0; i < p.coefficients.size(); ++i) probe.putF32(12 + 4 * i, p.coefficients[i]);
        probe.putU32(120, uint32_t(p.neighbours.size()));
        b.raw(probe);
    }

    DrmSection s;
    s.type = kDtpData;
    s.id = id;
    s.data = std::move(b).data();
    for (size_t t = 0; t < data.regions.size(); ++t) {
        s.localPointers.emplace_back(uint32_t(8 + 4 * t), at.regions[t]);
        if (colours[t]) s.localPointers.emplace_back(at.regions[t] + 24, *colours[t]);
        for (size_t k = 0; k < data.regions[t].probes.size(); ++k)
            s.localPointers.emplace_back(at.regions[t] + 36 + uint32_t(4 * k), at.probes.at(data.regions[t].probes[k]));
    }
    for (size_t i = 0; i < data.probes.size(); ++i)
        for (size_t k = 0; k < data.probes[i].neighbours.size(); ++k)
            s.localPointers.emplace_back(at.probes[i] + 124 + uint32_t(4 * k),
                                         at.probes.at(data.probes[i].neighbours[k]));
    if (layout) *layout = std::move(at);
    return s;
}

} // namespace qz::testkit
