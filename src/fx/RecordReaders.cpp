#include "fx/DefinitionReaders.h"

#include "formats/Light.h"

#include <algorithm>

namespace qz::fx::detail {
namespace {

int16_t i16(const formats::ZeroFilled& r, uint64_t at) { return int16_t(r.u16(at)); }

/// Three i16 at `at`, + 2 and + 4, as floats.
glm::vec3 shortVec3(const formats::ZeroFilled& r, uint64_t at) {
    return {float(i16(r, at)), float(i16(r, at + 2)), float(i16(r, at + 4))};
}

glm::vec3 byteColour(const formats::ZeroFilled& r, uint64_t at) {
    return glm::vec3(r.u8(at), r.u8(at + 1), r.u8(at + 2)) / 255.0f;
}

} // namespace

GlowDef readGlow(FileReads& file, vrx::Pointer record) {
    const formats::ZeroFilled r = fieldsAt(file.drm(), record);
    GlowDef g;
    g.flags = r.u8(0);
    g.kind = r.u8(1);
    g.segment = i16(r, 2);
    g.stopId = r.u8(12);
    g.sizeSpread = r.u8(15);
    g.size = std::max<int16_t>(i16(r, 16), 1);
    g.startScale[0] = float(r.u16(20));
    g.startScale[1] = float(r.u16(22));
    g.endScale[0] = float(i16(r, 24));
    g.endScale[1] = float(i16(r, 26));
    g.lifeFrames = int32_t(r.u32(28));
    g.fadeOutFrames = r.u16(34);
    g.axisMode = lowNibbleSigned(r.u8(38));
    g.axisFrom = i16(r, 40);
    g.axisTo = i16(r, 42);
    g.angle = r.f32(44);
    g.angleSpread = r.f32(48);
    g.spin = r.f32(52);
    g.spinSpread = r.f32(56);
    g.frameRate = r.u8(60);
    g.texture = r.u32(64);
    g.frames = file.idList(record.section, uint64_t(record.offset) + 68);
    g.offset = shortVec3(r, 72);
    return g;
}

LightDef readLight(FileReads& file, vrx::Pointer record) {
    const formats::ZeroFilled r = fieldsAt(file.drm(), record);
    LightDef l;
    l.lifeFrames = r.u16(2);
    l.segment = i16(r, 6);
    l.startColour = byteColour(r, 10);
    l.endColour = byteColour(r, 14);
    l.autoStart = (r.u8(17) & 1) != 0;
    l.startRadius = float(r.u16(18));
    l.endRadius = float(r.u16(20));
    l.lifeFrames2 = i16(r, 22);
    l.fadeInFrames = i16(r, 24);
    l.fadeOutFrames = i16(r, 26);
    if (const uint32_t id = r.u32(32); id != 0)
        if (const std::optional<unsigned> dtp = file.find(vrx::section::kDtpData, id))
            l.sceneLight = formats::parseLight(file.drm(), *dtp);
    return l;
}

FilterDef readFilter(FileReads& file, vrx::Pointer record, FilterCache& resources) {
    const formats::ZeroFilled r = fieldsAt(file.drm(), record);
    FilterDef f;
    f.autoStart = (r.u8(1) & 1) != 0;
    f.fadeInFrames = i16(r, 2);
    f.colour = r.u32(4);
    f.stopId = r.u8(9);
    f.fadeOutFrames = i16(r, 10);
    f.holdFrames = i16(r, 12);
    f.intensity = float(i16(r, 14)) / 128.0f;
    f.radius = float(r.u16(16));
    f.falloffBlend = float(i16(r, 18)) / 4096.0f;
    f.screenRadius = r.f32(24);
    f.resource = filterResource(file.drm(), r.u32(20), resources);
    return f;
}

TrailDef readTrail(FileReads& file, vrx::Pointer record) {
    const formats::ZeroFilled r = fieldsAt(file.drm(), record);
    TrailDef t;
    t.stopId = r.u8(0);
    t.autoStart = (r.u8(1) & 1) != 0;
    if (const uint32_t id = r.u32(4); id != 0 && file.find(vrx::section::kMaterial, id)) {
        t.material = file.material(id);
        t.hasMaterial = true;
    }
    t.segmentA = i16(r, 8);
    t.segmentB = i16(r, 10);
    t.blocked = r.u8(12);
    t.lifeFrames = i16(r, 14);
    t.segmentFrames = std::max<int16_t>(i16(r, 16), 1);
    t.fade = std::clamp(float(i16(r, 18)) / 4096.0f, 0.0f, 1.0f);
    t.texture = r.u32(32);
    t.fadeInFrames = r.u8(37);
    t.fadeOutFrames = r.u8(38);
    return t;
}

BoltDef readBolt(const vrx::Drm& drm, vrx::Pointer record) {
    const formats::ZeroFilled r = fieldsAt(drm, record);
    BoltDef b;
    b.lifeFrames = r.u16(2);
    b.offsetA = shortVec3(r, 16);
    b.segmentA = i16(r, 22);
    b.offsetB = shortVec3(r, 24);
    b.segmentB = i16(r, 32);
    b.autoStart = (r.u8(76) & 1) != 0;
    b.stopId = r.u8(77);
    b.fadeOutFrames = i16(r, 88);
    b.textureA = r.u32(100);
    b.textureB = r.u32(104);
    b.jitterA = float(r.u16(108));
    b.jitterB = float(r.u16(110));
    return b;
}

} // namespace qz::fx::detail
