#pragma once

#include "fx/ObjectFx.h"
#include "fx/Runtime.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cstdint>
#include <memory>

namespace qz::fx::test {

/// The runtime's generator as the effect data describes it, in double
/// precision: x -> x * 1103515245 + 12345 (mod 2^32), seeded 12345.
struct ReferenceLcg {
    uint32_t x = 12345;
    uint32_t next() {
        x = uint32_t((uint64_t(x) * 1103515245ull + 12345ull) & 0xFFFFFFFFull);
        return x;
    }
    uint32_t bits15() { return (next() >> 16) & 0x7FFF; }
    double uniform() { return double(bits15()) / 32768.0; }
    double signedValue() { return (double((next() >> 16) & 0x1FFF) - 4095.0) / 4096.0; }
    uint32_t pick(uint32_t n) { return bits15() % n; }
};

inline Command command(int16_t type, uint16_t index = 0, uint16_t segment = 0, uint16_t count = 0) {
    Command c;
    c.type = type;
    c.index = index;
    c.segment = segment;
    c.count = count;
    return c;
}

/// An event of kind `kind` (code bits 0-2) with a command.
inline Event event(uint16_t code, uint16_t time, const Command& c, uint8_t mark = 0) {
    Event e;
    e.code = code;
    e.time = time;
    e.mark = mark;
    e.command = c;
    return e;
}

/// A particle definition emitting `rate` per frame for `frames` frames
/// (negative: endless), particles living `life` frames, one key of size 4.
inline ParticleDef particleDef(float rate, int16_t frames, uint16_t life = 10) {
    ParticleDef d;
    d.flags = 1;
    d.rate = rate;
    d.emitterFrames = frames;
    d.lifeFrames = life;
    d.segment2 = -127;
    d.velocitySegment = -127;
    d.shapeSegment = -127;
    ParticleKey key;
    key.colour = 0xFF808080u;
    key.size = 4.0f;
    d.keys = {key};
    return d;
}

inline std::shared_ptr<const ObjectFx> share(ObjectFx fx) { return std::make_shared<const ObjectFx>(std::move(fx)); }

inline glm::mat4 at(glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p); }

} // namespace qz::fx::test
