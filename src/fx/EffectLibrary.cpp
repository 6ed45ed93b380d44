#include "fx/EffectLibrary.h"

#include "formats/ObjectBase.h"
#include "formats/SectionRefs.h"
#include "formats/ZeroFilled.h"
#include "fx/EventReads.h"
#include "fx/FileReads.h"
#include "fx/ParseObjectFx.h"
#include "fx/ParseObjectFxReads.h"
#include "fx/SectionIndex.h"
#include "scene/Pcd9.h"

#include <algorithm>
#include <bit>
#include <exception>

namespace qz::fx {
namespace {

constexpr uint64_t kBaseDataSlot = 200;
constexpr uint64_t kMinObjectSectionBytes = 12;
constexpr size_t kWeatherBytes = 108;
constexpr uint32_t kDefaultTexture = 131;
constexpr uint32_t kDefaultTextureB = 130;
constexpr const char* kParticleLibrary = "particle";

std::string objectPath(const std::string& name) { return "pc-w\\" + name + ".drm"; }

std::optional<unsigned> firstObjectSection(const vrx::Drm& drm) {
    for (size_t i = 0; i < drm.sections.size(); ++i)
        if (drm.sections[i].type == vrx::section::kObject) return unsigned(i);
    return std::nullopt;
}

/// The bytes from the target of the ObjectBase pointer slot at +200 to the
/// end of the target's section.
std::vector<uint8_t> baseData(const vrx::Drm& drm, int base) {
    if (base < 0) return {};
    const auto relocations = drm.relocations(unsigned(base));
    const auto it = relocations.find(kBaseDataSlot);
    if (it == relocations.end()) return {};
    const vrx::ByteView target = drm.sections.at(it->second.section).data;
    if (it->second.offset >= target.size) return {};
    return {target.data + it->second.offset, target.data + target.size};
}

WeatherParams weatherFrom(const std::vector<uint8_t>& data) {
    WeatherParams p;
    if (data.size() < kWeatherBytes) return p;
    const auto u32 = [&](size_t at) { return vrx::loadU32(data.data() + at); };
    const auto f32 = [&](size_t at) { return std::bit_cast<float>(u32(at)); };
    for (int k = 0; k < 3; ++k) p.bandTextures[k] = u32(4 * size_t(k));
    for (int k = 0; k < 4; ++k) p.bandThresholds[k] = f32(12 + 4 * size_t(k));
    p.minWidth = f32(32);
    p.width = f32(36);
    p.streak = f32(40);
    p.nearLimit = f32(44);
    p.fadeDistance = f32(48);
    p.windScale = f32(52);
    p.lowerColour = u32(56);
    p.upperColour = u32(60);
    p.depthColour = u32(64);
    p.baseColour = u32(68);
    p.flags = data[72];
    p.flashColour = u32(76);
    p.flashLight = int32_t(u32(80));
    p.flashRadius = f32(84);
    p.flashDistance = float(int32_t(u32(100)));
    p.flashHeight = float(int32_t(u32(104)));
    p.valid = true;
    return p;
}

/// Whether a parsed object has anything the effects view can start.
bool usable(const ObjectFx& fx, int eventSection, int fxSection) {
    if (fxSection < 0 && eventSection < 0 && fx.animEvents_.empty()) return false;
    return !fx.particles_.empty() || !fx.glows_.empty() || !fx.lights_.empty() || !fx.events_.empty() ||
           !fx.animEvents_.empty();
}

/// The point set whose dtpdata section has id `id`, with its effect object.
std::optional<PointSetFx> readPointSet(const vrx::Drm& drm, uint32_t id, std::vector<std::string>* warnings) {
    if (id == 0 || drm.sections.empty()) return std::nullopt;
    detail::FileReads file(drm);
    const std::optional<unsigned> pointSet = file.find(vrx::section::kDtpData, id);
    if (!pointSet || drm.sections[*pointSet].data.size <= 3) return std::nullopt;
    const uint32_t effectId = formats::ZeroFilled(drm, {*pointSet, 0}).u32(0);
    const std::optional<unsigned> effect = file.find(vrx::section::kDtpData, effectId);
    if (!effect) return std::nullopt;
    PointSetFx set;
    set.id = int32_t(id);
    set.fx = std::make_shared<const ObjectFx>(detail::parseObjectFx(file, -1, int(*effect), -1, warnings, {}));
    set.events = detail::readEvents(file, *pointSet, 4);
    return set;
}

} // namespace

EffectLibrary::EffectLibrary(const vrx::BigfileSet* archives, ObjectPhysicsLoader loadObjectPhysics)
    : archives_(archives), loadObjectPhysics_(std::move(loadObjectPhysics)) {}

std::shared_ptr<const ObjectFx> EffectLibrary::loadObjectFx(const std::string& name,
                                                            std::vector<std::string>* warnings) {
    if (const auto it = objects_.find(name); it != objects_.end()) return it->second.fx;
    ObjectEntry& entry = objects_[name];
    try {
        entry.fx = readObject(name, entry, warnings);
    } catch (const std::exception& e) {
        if (warnings) warnings->push_back(objectPath(name) + " effects: " + e.what());
    }
    return entry.fx;
}

std::shared_ptr<const ObjectFx> EffectLibrary::readObject(const std::string& name, ObjectEntry& entry,
                                                          std::vector<std::string>* warnings) {
    std::optional<std::vector<uint8_t>> bytes = archives_->read(objectPath(name));
    if (!bytes) return nullptr;
    const auto drm = std::make_shared<const vrx::Drm>(vrx::parseDrm(std::move(*bytes)));
    entry.objectFlags = formats::objectBaseFlags(*drm);

    const std::optional<unsigned> object = firstObjectSection(*drm);
    const int base = object ? sectionOfIdRef(*drm, *object, 0) : -1;
    entry.data = baseData(*drm, base);
    if (!object || drm->sections[*object].data.size < kMinObjectSectionBytes) return nullptr;

    const int events = sectionOfIdRef(*drm, *object, 4);
    const int effects = sectionOfIdRef(*drm, *object, 8);
    auto fx = std::make_shared<ObjectFx>(parseObjectFx(*drm, events, effects, base, warnings, loadObjectPhysics_));
    if (!usable(*fx, events, effects)) return nullptr;

    loadFxTextures(*drm, name, fx->textureIds(), warnings);
    if (fx->usesDefaultTexture() && !textureIds_.count(kDefaultTexture)) loadDefaultTextures(warnings);
    fx->name_ = name;
    fx->drm_ = drm;
    return fx;
}

void EffectLibrary::loadDefaultTextures(std::vector<std::string>* warnings) {
    std::optional<std::vector<uint8_t>> bytes = archives_->read(objectPath(kParticleLibrary));
    if (!bytes) return;
    const vrx::Drm particles = vrx::parseDrm(std::move(*bytes));
    loadFxTextures(particles, kParticleLibrary, {kDefaultTextureB, kDefaultTexture}, warnings);
}

uint16_t EffectLibrary::objectWord(const std::string& name, uint64_t offset) {
    loadObjectFx(name, nullptr);
    const std::vector<uint8_t>& data = objects_[name].data;
    if (data.size() < 2 || offset > data.size() - 2) return 0;
    return vrx::loadU16(data.data() + offset);
}

const WeatherParams* EffectLibrary::weatherParams(const std::string& name, std::vector<std::string>* warnings) {
    const std::shared_ptr<const ObjectFx> fx = loadObjectFx(name, warnings);
    ObjectEntry& entry = objects_[name];
    if (!entry.paramsLoaded) {
        entry.paramsLoaded = true;
        entry.params = weatherFrom(entry.data);
        if (entry.params.valid && fx && fx->drm_) {
            const uint32_t* bands = entry.params.bandTextures;
            loadFxTextures(*fx->drm_, name, {bands[0], bands[1], bands[2]}, warnings);
        }
    }
    return entry.params.valid ? &entry.params : nullptr;
}

void EffectLibrary::loadFxTextures(const vrx::Drm& drm, const std::string& name, const std::vector<uint32_t>& ids,
                                   std::vector<std::string>* warnings) {
    for (uint32_t id : ids) {
        if (textureIds_.count(id)) continue;
        const std::optional<unsigned> section = formats::findSection(drm, vrx::section::kTexture, id);
        if (!section) continue;
        std::string error;
        std::optional<scene::Texture> texture = scene::parsePcd9(drm.sections[*section], &error);
        if (!texture) {
            if (warnings) warnings->push_back(name + ": fx texture " + std::to_string(id) + ": " + error);
            continue;
        }
        texture->name = objectPath(name) + "#fx texture " + std::to_string(id);
        textures_.push_back(std::move(*texture));
        textureIds_.insert(id);
    }
}

const std::vector<PointSetFx>& EffectLibrary::unitPointSets(const vrx::Drm& unitDrm, const std::string& unitName,
                                                             std::vector<std::string>* warnings) {
    if (const auto it = unitPointSets_.find(unitName); it != unitPointSets_.end()) return it->second;
    return unitPointSets_.emplace(unitName, loadUnitObjectFx(unitDrm, warnings)).first->second;
}

const PointSetFx* EffectLibrary::unitSectionFx(const vrx::Drm& unitDrm, const std::string& unitName, uint32_t id,
                                               std::vector<std::string>* warnings) {
    const std::pair<std::string, uint32_t> key{unitName, id};
    auto it = pointSets_.find(key);
    if (it == pointSets_.end()) {
        PointSetEntry entry;
        if (std::optional<PointSetFx> set = readPointSet(unitDrm, id, warnings)) {
            entry.pointSet = std::move(*set);
            entry.valid = true;
        }
        it = pointSets_.emplace(key, std::move(entry)).first;
    }
    return it->second.valid ? &it->second.pointSet : nullptr;
}

const EffectLibrary::ObjectEntry* EffectLibrary::objectEntry(const std::string& name) const {
    const auto it = objects_.find(name);
    return it == objects_.end() ? nullptr : &it->second;
}

} // namespace qz::fx
