#include "fx/ParseObjectFx.h"

#include "fx/DefinitionReaders.h"
#include "fx/EventReads.h"
#include "fx/ParseObjectFxReads.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <exception>

namespace qz::fx {
namespace detail {
namespace {

constexpr uint32_t kMaxListCount = 4095;
constexpr uint32_t kMaxAliases = 256;
constexpr uint32_t kMaxSoundSlots = 255;
constexpr uint64_t kFadeBytes = 12;
constexpr uint64_t kAliasBytes = 4;
constexpr uint64_t kAnimationBytes = 12;
constexpr uint64_t kSoundSlotBytes = 8;

/// Where a definition list of the effect header lies: its count at
/// `countAt`, its pointer slot right after it.
struct ListField {
    uint64_t countAt;
    uint64_t needs; ///< the least section size at which the list is read
};
constexpr ListField kParticles{12, 16};
constexpr ListField kTrails{20, 24};
constexpr ListField kGlows{28, 32};
constexpr ListField kBolts{36, 40};
constexpr ListField kFilters{52, 56};
constexpr ListField kLights{60, 64};
constexpr ListField kFades{68, 72};

/// A definition list found in the header: its first record and its count.
struct List {
    vrx::Pointer first;
    uint32_t count;
};

std::optional<List> headerList(FileReads& file, unsigned fx, ListField field) {
    if (sectionSize(file.drm(), fx) < field.needs) return std::nullopt;
    const uint32_t count = fieldsAt(file.drm(), {fx, 0}).u32(field.countAt);
    if (count == 0 || count > kMaxListCount) return std::nullopt;
    const std::optional<vrx::Pointer> first = file.pointer(fx, field.countAt + 4);
    if (!first) return std::nullopt;
    return List{*first, count};
}

/// Reads the records of a list up to the first that does not fit; returns
/// the index of that record, or the count when all fit.
template <typename T, typename Read>
uint32_t readRecords(FileReads& file, const std::optional<List>& list, uint64_t stride, std::vector<T>& out,
                     Read read) {
    if (!list) return 0;
    uint32_t i = 0;
    for (; i < list->count && recordFits(file.drm(), list->first, i, stride); ++i)
        out.push_back(read(recordAt(list->first, i, stride)));
    return i;
}

FadeDef readFade(const vrx::Drm& drm, vrx::Pointer record) {
    const formats::ZeroFilled r = fieldsAt(drm, record);
    return FadeDef{float(int16_t(r.u16(0))) / 4096.0f, float(int16_t(r.u16(2))) / 4096.0f, int32_t(r.u32(4)), r.u8(11)};
}

void readAliases(FileReads& file, unsigned fx, ObjectFx& out) {
    const vrx::Drm& drm = file.drm();
    if (sectionSize(drm, fx) < 6) return;
    const uint32_t count = std::min<uint32_t>(fieldsAt(drm, {fx, 0}).u16(4), kMaxAliases);
    const std::optional<vrx::Pointer> first = file.pointer(fx, 8);
    if (!first) return;
    const formats::ZeroFilled r = fieldsAt(drm, *first);
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t at = kAliasBytes * k;
        out.aliases_.push_back(FxAlias{r.u8(at), r.u8(at + 1), r.u8(at + 2)});
    }
}

void readEffectSection(FileReads& file, unsigned fx, std::vector<std::string>* warnings, ObjectFx& out) {
    const vrx::Drm& drm = file.drm();
    const std::optional<List> particles = headerList(file, fx, kParticles);
    const uint32_t read = readRecords(file, particles, kParticleBytes, out.particles_,
                                      [&](vrx::Pointer at) { return readParticle(file, at); });
    if (particles && read < particles->count && warnings)
        warnings->push_back("particle definition " + std::to_string(read) + " past the end of its section");

    FilterCache resources;
    readRecords(file, headerList(file, fx, kGlows), kGlowBytes, out.glows_,
                [&](vrx::Pointer at) { return readGlow(file, at); });
    readRecords(file, headerList(file, fx, kLights), kLightBytes, out.lights_,
                [&](vrx::Pointer at) { return readLight(file, at); });
    readRecords(file, headerList(file, fx, kFilters), kFilterBytes, out.filters_,
                [&](vrx::Pointer at) { return readFilter(file, at, resources); });
    readRecords(file, headerList(file, fx, kTrails), kTrailBytes, out.trails_,
                [&](vrx::Pointer at) { return readTrail(file, at); });
    readRecords(file, headerList(file, fx, kBolts), kBoltBytes, out.bolts_,
                [&](vrx::Pointer at) { return readBolt(drm, at); });
    readRecords(file, headerList(file, fx, kFades), kFadeBytes, out.fades_,
                [&](vrx::Pointer at) { return readFade(drm, at); });
    readAliases(file, fx, out);
}

/// The animation event lists of the ObjectBase section `base`.
void readAnimationEvents(FileReads& file, unsigned base, ObjectFx& out) {
    const vrx::Drm& drm = file.drm();
    if (sectionSize(drm, base) <= 87) return;
    const formats::ZeroFilled r = fieldsAt(drm, {base, 0});
    const uint32_t count = r.u32(84);
    const std::optional<vrx::Pointer> list = file.pointer(base, 88);
    if (count == 0 || count > kMaxListCount || !list || list->section != base) return;
    for (uint32_t k = 0; k < count; ++k) {
        const uint64_t at = list->offset + kAnimationBytes * k;
        const std::optional<vrx::Pointer> name = file.pointer(base, at + 8);
        if (!name || name->section != base) continue;
        const std::optional<unsigned> events = file.find(vrx::section::kDtpData, r.u32(at + 4));
        if (!events) continue;
        std::string text = textAt(drm, *name);
        if (out.animEvents_.count(text)) continue; // the first list of a name stays
        std::vector<Event> read = readEvents(file, *events, 4);
        if (std::any_of(read.begin(), read.end(), [](const Event& e) { return e.isActive(); }))
            out.animEvents_.emplace(std::move(text), std::move(read));
    }
}

/// The sound slots of the ObjectBase section `base`.
void readSoundSlots(FileReads& file, unsigned base, ObjectFx& out) {
    const vrx::Drm& drm = file.drm();
    if (sectionSize(drm, base) <= 171) return;
    const uint32_t count = fieldsAt(drm, {base, 0}).u32(168);
    const std::optional<vrx::Pointer> list = file.pointer(base, 172);
    if (count == 0 || count > kMaxSoundSlots || !list) return;
    for (uint32_t i = 0; i < count && recordFits(drm, *list, i, kSoundSlotBytes); ++i) {
        const vrx::Pointer record = recordAt(*list, i, kSoundSlotBytes);
        SoundSlot slot;
        if (const std::optional<vrx::Pointer> sound = file.pointer(record.section, record.offset)) {
            slot.section = int32_t(sound->section);
            slot.offset = sound->offset;
        }
        slot.segment = int16_t(fieldsAt(drm, record).u16(4));
        out.soundSlots_.push_back(slot);
    }
}

glm::mat4 markerMatrix(const physics::ObjectPhysics::Marker& marker) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), marker.position);
    m = glm::rotate(m, marker.angles.x, glm::vec3(1.0f, 0.0f, 0.0f));
    m = glm::rotate(m, marker.angles.y, glm::vec3(0.0f, 1.0f, 0.0f));
    return glm::rotate(m, marker.angles.z, glm::vec3(0.0f, 0.0f, 1.0f));
}

/// The segment matrices and markers of physics model 0.
void readSegments(const vrx::Drm& drm, const ObjectPhysicsLoader& loadObjectPhysics,
                  std::vector<std::string>* warnings, ObjectFx& out) {
    if (!loadObjectPhysics) return;
    try {
        const physics::ObjectPhysics model = loadObjectPhysics(drm, 0);
        std::map<int, Marker> markers;
        for (const physics::ObjectPhysics::Marker& marker : model.markers)
            markers.try_emplace(int(marker.id), Marker{marker.segment, markerMatrix(marker)});
        out.segmentMatrices_ = model.segments;
        out.markers_ = std::move(markers);
    } catch (const std::exception& e) {
        if (warnings) warnings->push_back(std::string("effect segments: ") + e.what());
    }
}

} // namespace

ObjectFx parseObjectFx(FileReads& file, int eventSection, int fxSection, int objectSection,
                       std::vector<std::string>* warnings, const ObjectPhysicsLoader& loadObjectPhysics) {
    ObjectFx out;
    if (eventSection >= 0) out.events_ = readEvents(file, unsigned(eventSection), 0);
    if (objectSection >= 0) {
        readAnimationEvents(file, unsigned(objectSection), out);
        readSoundSlots(file, unsigned(objectSection), out);
    }
    if (fxSection >= 0) readEffectSection(file, unsigned(fxSection), warnings, out);
    if (objectSection >= 0) readSegments(file.drm(), loadObjectPhysics, warnings, out);
    return out;
}

} // namespace detail

ObjectFx parseObjectFx(const vrx::Drm& drm, int eventSection, int fxSection, int objectSection,
                       std::vector<std::string>* warnings, const ObjectPhysicsLoader& loadObjectPhysics) {
    detail::FileReads file(drm);
    return detail::parseObjectFx(file, eventSection, fxSection, objectSection, warnings, loadObjectPhysics);
}

} // namespace qz::fx
