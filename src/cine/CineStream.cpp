#include "cine/CineStream.h"

#include "cine/CineCursor.h"
#include "vrx/FormatError.h"

#include <cstring>

namespace qz::formats {
namespace {

constexpr uint64_t kUnitNameBytes = 64;
constexpr uint64_t kMarkerBytes = 12;
constexpr uint64_t kActorMinBytes = 32; ///< the head, light count and channel, extra channels and word
constexpr uint64_t kBoneMatrixBytes = 64;
constexpr uint64_t kLightBytes = 24;
constexpr uint64_t kSingleBytes = 8;
constexpr uint64_t kActorTailBytes = 28;

uint32_t loadU32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // the project builds for little-endian x86-64 only
}

/// A bone matrix: floats 0-2, 4-6 and 8-10 as the first three columns.
glm::mat4 readBoneMatrix(CineCursor& c) {
    float f[16];
    for (float& v : f) v = c.f32();
    return glm::mat4(glm::vec4(f[0], f[1], f[2], 0.0f), glm::vec4(f[4], f[5], f[6], 0.0f),
                     glm::vec4(f[8], f[9], f[10], 0.0f), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
}

Cine::Actor readActor(CineCursor& c, uint64_t& channels) {
    Cine::Actor a;
    a.introUid = c.u32();
    a.word1 = c.u32();
    a.boneCount = c.u32();
    a.channel = c.u32();
    c.need(kBoneMatrixBytes * a.boneCount);
    a.bind.reserve(a.boneCount);
    for (uint32_t b = 0; b < a.boneCount; ++b) a.bind.push_back(readBoneMatrix(c));
    const uint32_t lightCount = c.u32();
    // The count check is measured from just after the light count word.
    c.need(kLightBytes * lightCount);
    a.lightChannel = c.u32();
    a.lights.reserve(lightCount);
    for (uint32_t l = 0; l < lightCount; ++l) {
        Cine::Light light;
        light.bone = c.u32();
        light.kind = c.u32();
        for (uint32_t& w : light.words) w = c.u32();
        light.table = c.u32();
        a.lights.push_back(light);
    }
    a.extraChannels = c.u32();
    a.extraWord = int32_t(c.u32());
    channels += kCineActorHeadChannels + uint64_t(kCineBoneChannels) * a.boneCount +
                uint64_t(kCineLightChannels) * lightCount + a.extraChannels;
    return a;
}

void readTails(CineCursor& c, std::vector<Cine::Actor>& actors) {
    for (Cine::Actor& a : actors) {
        c.need(kActorTailBytes);
        glm::vec3 t[2];
        for (glm::vec3& v : t) {
            v.x = c.f32();
            v.y = c.f32();
            v.z = c.f32();
        }
        a.tailA = t[0];
        a.tailB = t[1];
        a.tailWord = c.u32();
    }
}

/// True when the block of `width` channels from `first` ends inside the total.
bool inside(uint64_t first, uint64_t width, uint64_t total) { return first + width <= total; }

void checkBlocks(const Cine& cine) {
    const uint64_t total = cine.channelCount;
    bool ok = true;
    for (const Cine::Marker& m : cine.markers) ok = ok && inside(m.channel, kCineTransformChannels, total);
    for (const Cine::Actor& a : cine.actors) {
        ok = ok && inside(a.channel, kCineActorHeadChannels + uint64_t(kCineBoneChannels) * a.boneCount, total);
        if (!a.lights.empty())
            ok = ok && inside(a.lightChannel, uint64_t(kCineLightChannels) * a.lights.size(), total);
    }
    for (uint32_t first : cine.cameras) ok = ok && inside(first, kCineCameraChannels, total);
    if (!ok) throw vrx::FormatError("cine: channel block out of range");
}

} // namespace

std::vector<char> mulCinematicData(const char* data, size_t size) {
    if (size < kMulHeaderBytes) throw vrx::FormatError("mul: truncated header");
    std::vector<char> stream;
    size_t at = kMulHeaderBytes;
    while (size - at >= kMulPacketHeaderBytes) {
        const uint32_t type = loadU32(data + at);
        const uint32_t length = loadU32(data + at + 4);
        const size_t payload = at + kMulPacketHeaderBytes;
        if (length > size - payload) throw vrx::FormatError("mul: truncated packet");
        if (type == kMulCinematicPacket && length != 0) stream.insert(stream.end(), data + payload, data + payload + length);
        at = payload + length;
    }
    return stream;
}

Cine parseCine(const char* data, size_t size) {
    CineCursor c{data, size, 0};
    c.need(12);
    if (c.u32() != kCineMagic) throw vrx::FormatError("cine: bad magic");
    Cine cine;
    cine.header4 = c.u32();
    const uint64_t frames = uint64_t(c.u32()) + 8;
    c.need(kUnitNameBytes);
    const char* name = data + c.pos;
    cine.unit.assign(name, strnlen(name, kUnitNameBytes));
    c.pos += kUnitNameBytes;
    cine.header76 = c.u32();

    const uint32_t markerCount = c.u32();
    c.need(kMarkerBytes * markerCount);
    cine.markers.reserve(markerCount);
    for (uint32_t i = 0; i < markerCount; ++i) {
        Cine::Marker m;
        m.key = c.u32();
        m.introUid = c.u32();
        m.channel = c.u32();
        cine.markers.push_back(m);
    }
    uint64_t channels = uint64_t(kCineTransformChannels) * markerCount;

    const uint32_t actorCount = c.u32();
    c.need(kActorMinBytes * actorCount);
    cine.actors.reserve(actorCount);
    for (uint32_t i = 0; i < actorCount; ++i) cine.actors.push_back(readActor(c, channels));

    const uint32_t cameraCount = c.u32();
    c.need(4 * uint64_t(cameraCount));
    cine.cameras.reserve(cameraCount);
    for (uint32_t i = 0; i < cameraCount; ++i) cine.cameras.push_back(c.u32());
    channels += uint64_t(kCineCameraChannels) * cameraCount;

    cine.afterCameras = c.u32();
    const uint32_t singleCount = c.u32();
    c.need(kSingleBytes * singleCount);
    cine.singles.reserve(singleCount);
    for (uint32_t i = 0; i < singleCount; ++i) {
        Cine::Single s;
        s.first = c.u32();
        s.second = c.u32();
        cine.singles.push_back(s);
    }
    channels += singleCount;
    c.skip(4); // a word whose value is not read

    if (c.pos < frames) {
        if (cine.actors.empty()) throw vrx::FormatError("cine: header size mismatch");
        readTails(c, cine.actors);
    }
    if (c.pos != frames) throw vrx::FormatError("cine: header size mismatch");
    if (channels > kCineMaxChannels) throw vrx::FormatError("cine: implausible channel count");
    cine.channelCount = uint32_t(channels);
    cine.firstFrame = frames;
    checkBlocks(cine);
    return cine;
}

} // namespace qz::formats
