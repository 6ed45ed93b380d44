#include "formats/level/IrradianceLoad.h"

#include "formats/ReadBudget.h"
#include "formats/SectionRefs.h"
#include "formats/level/UnitReads.h"
#include "vrx/FormatError.h"

#include <unordered_map>

namespace qz::formats {
namespace {

constexpr uint32_t kCellGroupSlot = 144;
constexpr uint64_t kIrradianceIdAt = 28;
constexpr uint64_t kRegionSlotsAt = 8;
constexpr uint64_t kColourSlot = 24;
constexpr uint64_t kProbeCountAt = 32;
constexpr uint64_t kProbeSlotsAt = 36;
constexpr uint64_t kColourAt = 74;
constexpr uint64_t kValue80At = 80;
constexpr uint64_t kValue84At = 84;
constexpr uint64_t kCoefficientsAt = 12;
constexpr uint64_t kNeighbourCountAt = 120;
constexpr uint64_t kNeighbourSlotsAt = 124;

/// The reading of one irradiance DTP.
class Reader {
public:
    Reader(SectionReaderCache& readers, unsigned dtp)
        : readers_(readers), r_(readers.emplace(dtp)), dtp_(dtp),
          budget_(r_.data().data.size, "irradiance: lists exceed their DTP") {}

    IrradianceLists read() {
        const uint32_t regionCount = r_.readU32(0);
        for (uint32_t t = 0; t < regionCount; ++t) readRegion(t);
        for (size_t i = 0; i < out_.probes.size(); ++i) readNeighbours(out_.probes[i], offsets_[i]);
        return std::move(out_);
    }

private:
    /// The pointer of one slot of a list; each slot walked takes 4 bytes.
    vrx::Pointer slot(uint64_t at, const char* what) {
        budget_.take(1, 4);
        return requiredPointer(r_, at, what);
    }

    void readRegion(uint32_t t) {
        const vrx::Pointer region = slot(kRegionSlotsAt + 4 * uint64_t(t), "irradiance region");
        if (region.section != dtp_) throw vrx::FormatError("irradiance region outside its DTP");
        IrradianceRegion record;
        if (const std::optional<vrx::Pointer> colour = optionalPointer(r_, region.offset + kColourSlot)) {
            const SectionReader& c = readers_.emplace(colour->section);
            for (int k = 0; k < 3; ++k) record.colour[k] = float(c.readU8(colour->offset + kColourAt + k)) / 255.0f;
            record.value80 = c.readF32(colour->offset + kValue80At);
            record.value84 = c.readF32(colour->offset + kValue84At);
        }
        out_.regions.push_back(record);

        const uint32_t probeCount = r_.readU32(region.offset + kProbeCountAt);
        for (uint32_t k = 0; k < probeCount; ++k) {
            const vrx::Pointer probe = slot(region.offset + kProbeSlotsAt + 4 * uint64_t(k), "irradiance probe");
            if (probe.section != dtp_) throw vrx::FormatError("irradiance probe outside its DTP");
            if (index_.count(probe.offset) == 0) readProbe(probe.offset, int32_t(t));
        }
    }

    void readProbe(uint32_t at, int32_t region) {
        IrradianceProbe probe;
        probe.position = readVec3(r_, at);
        for (size_t i = 0; i < probe.coefficients.size(); ++i)
            probe.coefficients[i] = r_.readF32(at + kCoefficientsAt + 4 * i);
        probe.region = region;
        index_.emplace(at, uint32_t(out_.probes.size()));
        offsets_.push_back(at);
        out_.probes.push_back(std::move(probe));
    }

    void readNeighbours(IrradianceProbe& probe, uint32_t at) {
        const uint32_t count = r_.readU32(at + kNeighbourCountAt);
        for (uint32_t k = 0; k < count; ++k) {
            const vrx::Pointer neighbour = slot(at + kNeighbourSlotsAt + 4 * uint64_t(k), "irradiance neighbour");
            if (neighbour.section != dtp_) continue;
            if (const auto it = index_.find(neighbour.offset); it != index_.end())
                probe.neighbours.push_back(it->second);
        }
    }

    SectionReaderCache& readers_;
    const SectionReader& r_;
    unsigned dtp_;
    ReadBudget budget_;
    IrradianceLists out_;
    std::unordered_map<uint32_t, uint32_t> index_; ///< probe record offset to index
    std::vector<uint32_t> offsets_;                ///< probe index to record offset
};

} // namespace

IrradianceLists loadIrradiance(SectionReaderCache& readers) {
    const vrx::Drm& drm = readers.drm();
    if (drm.sections.empty()) return {};
    const std::optional<vrx::Pointer> cell = optionalPointer(readers.emplace(0), kCellGroupSlot);
    if (!cell) return {};
    const std::optional<uint32_t> id =
        referencedId(drm.sections[cell->section], uint64_t(cell->offset) + kIrradianceIdAt, vrx::section::kDtpData);
    if (!id) return {};
    const std::optional<unsigned> dtp = findSection(drm, vrx::section::kDtpData, *id);
    if (!dtp) return {};
    return Reader(readers, *dtp).read();
}

IrradianceLists loadIrradiance(const vrx::Drm& drm) {
    SectionReaderCache readers(drm);
    return loadIrradiance(readers);
}

} // namespace qz::formats
