#include "fx/PointSetFx.h"

#include "fx/EventReads.h"
#include "fx/ParseObjectFxReads.h"

#include <map>

namespace qz::fx {
namespace {

constexpr uint64_t kUnitDataSlot = 116;
constexpr uint64_t kPointSetCountAt = 288;
constexpr uint64_t kPointSetListSlot = 292;
constexpr uint32_t kMaxPointSets = 65535;
constexpr uint64_t kRecordBytes = 112;
constexpr uint64_t kExtraPointBytes = 80;
constexpr uint32_t kMaxExtraPoints = 64;

using EffectCache = std::map<uint32_t, std::shared_ptr<const ObjectFx>>;

/// Sixteen f32 from `at`, column after column.
glm::mat4 matrixAt(const formats::ZeroFilled& r, uint64_t at) {
    glm::mat4 m;
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) m[c][k] = r.f32(at + 16 * uint64_t(c) + 4 * uint64_t(k));
    return m;
}

/// The record's transform, then its extra points; with extra points the
/// first matrix stands at their mean.
std::vector<glm::mat4> points(detail::FileReads& file, vrx::Pointer record) {
    const vrx::Drm& drm = file.drm();
    const formats::ZeroFilled r = detail::fieldsAt(drm, record);
    std::vector<glm::mat4> out{matrixAt(r, 0)};
    const std::optional<vrx::Pointer> extra = file.pointer(record.section, uint64_t(record.offset) + 100);
    if (!extra) return out;
    const uint32_t count = std::min(r.u32(96), kMaxExtraPoints);
    glm::vec3 sum(0.0f);
    for (uint32_t i = 0; i < count && detail::recordFits(drm, *extra, i, kExtraPointBytes); ++i) {
        out.push_back(matrixAt(detail::fieldsAt(drm, detail::recordAt(*extra, i, kExtraPointBytes)), 0));
        sum += glm::vec3(out.back()[3]);
    }
    if (out.size() > 1) out[0][3] = glm::vec4(sum / float(out.size() - 1), 1.0f);
    return out;
}

/// The generic effect object of effect-section id `f`, parsed once per call;
/// null (and a warning) when the unit has no such section.
std::shared_ptr<const ObjectFx> effectObject(detail::FileReads& file, EffectCache& cache, uint32_t pointSetId, uint32_t f,
                                             std::vector<std::string>* warnings) {
    std::shared_ptr<const ObjectFx>& entry = cache[f];
    if (entry) return entry;
    const std::optional<unsigned> section = file.find(vrx::section::kDtpData, f);
    if (!section) {
        if (warnings)
            warnings->push_back("FX point set list " + std::to_string(pointSetId) + ": GenericFXObject " +
                                std::to_string(f) + " not in the unit");
        return nullptr;
    }
    entry = std::make_shared<const ObjectFx>(detail::parseObjectFx(file, -1, int(*section), -1, warnings, {}));
    return entry;
}

} // namespace

std::vector<PointSetFx> loadUnitObjectFx(const vrx::Drm& unitDrm, std::vector<std::string>* warnings) {
    if (unitDrm.sections.empty()) return {};
    detail::FileReads file(unitDrm);
    const std::optional<vrx::Pointer> unit = file.pointer(0, kUnitDataSlot);
    if (!unit || uint64_t(unit->offset) + kPointSetCountAt + 4 > detail::sectionSize(unitDrm, unit->section)) return {};
    const uint32_t count = detail::fieldsAt(unitDrm, *unit).u32(kPointSetCountAt);
    const std::optional<vrx::Pointer> list = file.pointer(unit->section, uint64_t(unit->offset) + kPointSetListSlot);
    if (count == 0 || count > kMaxPointSets || !list) return {};

    EffectCache effects;
    std::vector<PointSetFx> out;
    for (uint32_t i = 0; i < count && detail::recordFits(unitDrm, *list, i, kRecordBytes); ++i) {
        const vrx::Pointer record = detail::recordAt(*list, i, kRecordBytes);
        const formats::ZeroFilled r = detail::fieldsAt(unitDrm, record);
        const uint32_t pointSetId = r.u32(88);
        const std::optional<unsigned> pointSet = file.find(vrx::section::kDtpData, pointSetId);
        if (!pointSet) continue;
        const uint32_t f = detail::wholeU32(unitDrm, {*pointSet, 0}, 0);
        std::shared_ptr<const ObjectFx> fx = effectObject(file, effects, pointSetId, f, warnings);
        if (!fx) continue;

        PointSetFx set;
        set.id = int32_t(r.u32(68));
        if (const std::optional<vrx::Pointer> name = file.pointer(record.section, uint64_t(record.offset) + 64))
            set.name = detail::textAt(unitDrm, *name);
        set.fx = std::move(fx);
        set.events = detail::readEvents(file, *pointSet, 4);
        set.points = points(file, record);
        set.value = int32_t(r.u32(92));
        out.push_back(std::move(set));
    }
    return out;
}

} // namespace qz::fx
