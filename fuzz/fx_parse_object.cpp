// Fuzzes the object effect and point-set readers on a section file: the
// first six bytes of the input choose the event, effect and ObjectBase
// sections (any section of the file or none), the rest is the file. The
// physics model comes from a stand-in that builds segments and markers from
// the file's size, or throws. Only FormatError may leave the readers, and
// what they return keeps its bounds.
#include "Check.h"
#include "fx/ParseObjectFx.h"
#include "fx/PointSetFx.h"
#include "vrx/FormatError.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace qz;
using fuzz::check;

/// Section index -1 .. count - 1 from two input bytes.
int pick(const uint8_t* p, size_t count) { return int((p[0] | p[1] << 8) % (count + 1)) - 1; }

physics::ObjectPhysics model(const vrx::Drm& drm, int index) {
    check(index == 0);
    if (drm.bytes.size() % 7 == 3) throw vrx::FormatError("physics: model DTP 1 missing");
    physics::ObjectPhysics m;
    m.segments.resize(drm.sections.size() % 5, glm::mat4(1.0f));
    for (size_t i = 0; i < drm.sections.size() % 9; ++i)
        m.markers.push_back({int32_t(i % 3), uint16_t(i % 4), glm::vec3(float(i)), glm::vec3(0.5f * float(i))});
    return m;
}

void checkKeys(const fx::ParticleDef& p) {
    check(p.keys.size() >= 2 && p.keys.size() <= 4);
    check(p.keys.front().time == 0.0f && p.keys.back().time == 1.0f);
    for (size_t k = 1; k < p.keys.size(); ++k) check(p.keys[k].time >= p.keys[k - 1].time);
}

void checkFx(const fx::ObjectFx& fx) {
    check(fx.particles_.size() <= 4095 && fx.glows_.size() <= 4095 && fx.lights_.size() <= 4095);
    check(fx.filters_.size() <= 4095 && fx.trails_.size() <= 4095 && fx.bolts_.size() <= 4095);
    check(fx.fades_.size() <= 4095 && fx.aliases_.size() <= 256 && fx.soundSlots_.size() <= 255);
    check(fx.animEvents_.size() <= 4095 && fx.markers_.size() <= 4);
    for (const fx::ParticleDef& p : fx.particles_) {
        checkKeys(p);
        check(p.lifeFrames >= 1 && p.frames.size() <= 256 && p.materials.size() <= 256 && p.medium <= 3);
    }
    for (const fx::GlowDef& g : fx.glows_) check(g.size >= 1 && g.frames.size() <= 256 && g.axisMode >= -8 && g.axisMode <= 7);
    for (const fx::TrailDef& t : fx.trails_) check(t.segmentFrames >= 1 && t.fade >= 0.0f && t.fade <= 1.0f);
    for (const auto& [name, events] : fx.animEvents_)
        check(std::any_of(events.begin(), events.end(), [](const fx::Event& e) { return e.isActive(); }));
    const std::vector<uint32_t> ids = fx.textureIds();
    check(std::is_sorted(ids.begin(), ids.end()) && std::adjacent_find(ids.begin(), ids.end()) == ids.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    try {
        const vrx::Drm drm = vrx::parseDrm(std::vector<uint8_t>(data + 6, data + size));
        const size_t count = drm.sections.size();
        std::vector<std::string> warnings;
        checkFx(fx::parseObjectFx(drm, pick(data, count), pick(data + 2, count), pick(data + 4, count), &warnings,
                                  model));
        for (const fx::PointSetFx& set : fx::loadUnitObjectFx(drm, &warnings)) {
            check(set.fx != nullptr && !set.points.empty() && set.points.size() <= 65);
            checkFx(*set.fx);
        }
    } catch (const vrx::FormatError&) {
    }
    return 0;
}
