// Emitters and particles of the effect runtime.

#include "base/Angles.h"
#include "fx/Runtime.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qz::fx {

namespace {

glm::vec3 pointOf(const glm::mat4& m) { return glm::vec3(m[3]); }

// A whole particle count; past the cap (or not a number) it is the cap or 0,
// which the emission loop bounds anyway.
int particleCount(float whole) {
    if (!(whole > 0.0f)) return 0;
    return whole >= float(Runtime::kMaxParticles) ? int(Runtime::kMaxParticles) : int(whole);
}

// 2|k| + 1 choices centred on 0; a negative spread counts as its size.
int spreadChoices(int k) { return 2 * std::abs(k) + 1; }

} // namespace

bool Runtime::startEmitter(const FxPtr& fx, size_t index, int segment, int segment2, const glm::mat4& at, int owner,
                           bool autoOnly, Bones bones) {
    if (!fx || index >= fx->particles_.size()) return false;
    const ParticleDef& def = fx->particles_[index];
    if (autoOnly && !(def.flags & 1)) return false;
    Emitter e;
    e.fx = fx;
    e.def = &def;
    e.owner = owner;
    e.segment = int16_t(segment != 0 ? segment : def.segment);
    e.segment2 = int16_t(segment2 != 0 ? segment2 : def.segment2);
    updateEmitterAttachment(e, at, bones);
    e.burst = def.emitterFrames == 0;
    e.life = def.emitterFrames < 0 ? -1 : 2 * int32_t(def.emitterFrames);
    emitters_.push_back(std::move(e));
    return true;
}

void Runtime::updateEmitterAttachment(Emitter& e, const glm::mat4& world, Bones bones) const {
    const ParticleDef& def = *e.def;
    const ObjectFx& fx = *e.fx;
    const glm::vec3 a = pointOf(attachMatrix(fx, e.segment, world, bones));
    const glm::vec3 b = e.segment2 != kNoSegment ? pointOf(attachMatrix(fx, e.segment2, world, bones)) : a;
    e.pointA = a;
    e.pointB = def.shape == 7 && e.segment2 != kNoSegment ? b : a;
    if (def.velocitySegment != kNoSegment)
        e.velocityFrame = glm::mat3(attachMatrix(fx, def.velocitySegment, world, bones));
    if (def.shapeSegment != kNoSegment) e.shapeFrame = glm::mat3(attachMatrix(fx, def.shapeSegment, world, bones));
    if (def.lengthUnit != 0) e.scale = glm::distance(a, b) / float(def.lengthUnit);
}

void Runtime::spawnParticle(Emitter& e) {
    const ParticleDef& def = *e.def;
    Particle p;
    p.def = e.def;
    p.fx = e.fx;
    p.id = nextId_++;

    const float radius = def.radiusMin + drawUniform() * (def.radiusMax - def.radiusMin);
    glm::vec3 v(0.0f);
    if (radius != 0.0f) {
        switch (def.shape) {
        case 0:
        case 1:
        case 7: {
            const float a = drawSigned();
            const float b = drawSigned();
            const float c = drawSigned();
            const float f = radius / std::max(0.0001f, glm::length(glm::vec3(a, b, c)));
            v = glm::vec3(c * f, b * f, a * f);
            if (def.shape == 1) v.z = std::fabs(v.z);
            break;
        }
        case 2:
        case 8: {
            const float angle = drawUniform() * kTwoPi;
            v = glm::vec3(std::cos(angle) * radius, std::sin(angle) * radius, 0.0f);
            break;
        }
        case 3: {
            const float angle = drawUniform() * kTwoPi;
            v = glm::vec3(std::cos(angle) * radius, 0.0f, std::sin(angle) * radius);
            break;
        }
        case 4: {
            const float angle = drawUniform() * kTwoPi;
            v = glm::vec3(0.0f, std::cos(angle) * radius, std::sin(angle) * radius);
            break;
        }
        default: break;
        }
    }
    const glm::vec3 offset = e.shapeFrame * (v + def.offset);
    p.position = e.pointA + (e.pointB - e.pointA) * drawUniform() + offset;

    const float sz = drawSigned();
    const float sy = drawSigned();
    const float sx = drawSigned();
    p.velocity = e.velocityFrame * (def.velocity + glm::vec3(sx, sy, sz) * def.velocitySpread) * 0.5f;
    p.acceleration = def.acceleration * 0.25f;

    int life = def.lifeFrames;
    if (def.lifeSpread != 0) life += int(pick(uint32_t(spreadChoices(def.lifeSpread)))) - int(def.lifeSpread);
    p.life = std::max(life, 1) * 2;

    for (size_t i = 0; i < 4 && i < def.keys.size(); ++i) {
        float value = def.keys[i].size;
        const int k = def.keys[i].sizeSpread;
        if (value >= 0.0f && k != 0) {
            value += float(int(pick(uint32_t(spreadChoices(k)))) - std::abs(k));
            value = std::max(value, 0.0f);
        }
        p.keyValues[i] = value;
    }

    p.angle = glm::radians((drawUniform() - 0.5f) * def.angleSpread + def.angle);
    p.spin = glm::radians((drawUniform() - 0.5f) * def.spinSpread + def.spin) * 0.5f;

    if (def.materials.size() >= 2) {
        p.frame = uint16_t(pick(uint32_t(def.materials.size())));
    } else if (def.materials.empty() && !def.frames.empty()) {
        p.frame = uint16_t(pick(uint32_t(def.frames.size())));
    } else {
        // Always one draw, also without an atlas.
        const uint32_t cells = uint32_t(def.atlasColumns) * def.atlasRows;
        const uint32_t n = def.frameCount != 0 ? def.frameCount : cells;
        const uint32_t value = draw15();
        p.frame = cells != 0 && n != 0 ? uint16_t(value % n) : 0;
    }
    p.age = 0;
    if (def.mode == 2) e.particleId = p.id;
    particles_.push_back(std::move(p));
}

void Runtime::moveParticles() {
    for (Particle& p : particles_) {
        p.position += p.velocity;
        p.velocity += p.acceleration;
        p.angle += p.spin;
        p.age += 1;
    }
}

void Runtime::tickEmitters(glm::vec3 listener) {
    for (Emitter& e : emitters_)
        if (!e.finished) tickEmitter(e, listener);
}

void Runtime::tickEmitter(Emitter& e, glm::vec3 listener) {
    const ParticleDef& def = *e.def;
    if (e.segment != kOwnerMatrix && e.segment != kAnchorSegment) {
        const auto pose = poses_.find(e.owner);
        if (pose != poses_.end()) updateEmitterAttachment(e, pose->second.world, pose->second.bones);
    }
    const glm::vec3 d = listener - e.pointA;
    const float d2 = glm::dot(d, d);
    const bool outOfRange = (def.farDistance > 0.0f && d2 > def.farDistance * def.farDistance) ||
                            (def.nearDistance > 0.0f && d2 < def.nearDistance * def.nearDistance);
    const bool mediumAllows = def.medium == 1 ? underwater_ : def.medium == 2 ? !underwater_ : true;

    if (def.mode == 2) {
        const auto own = std::find_if(particles_.begin(), particles_.end(),
                                      [&](const Particle& p) { return p.id == e.particleId; });
        if (own != particles_.end())
            own->age = std::min(own->age, own->life / 2);
        else if (mediumAllows)
            spawnParticle(e);
    } else if (!mediumAllows) {
        if (e.burst) e.finished = true;
    } else if (!outOfRange) {
        int n = 0;
        if (e.burst) {
            n = std::max(1, particleCount(std::trunc(def.rate)));
            e.finished = true;
        } else {
            float r = (def.rate >= 0.0f ? def.rate * 0.5f : -0.5f / def.rate) * e.scale;
            if (r >= 0.5f) {
                r += e.carry;
                const float whole = std::trunc(r);
                n = particleCount(whole);
                e.carry = r - whole;
            } else {
                n = float(draw15()) <= r * 32767.0f ? 1 : 0;
            }
        }
        for (int i = 0; i < n && particles_.size() < kMaxParticles; ++i) spawnParticle(e);
    }
    if (e.life > 0 && --e.life == 0) e.finished = true;
}

void Runtime::removeExpiredParticles() {
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.life; }),
                     particles_.end());
}

void Runtime::removeFinishedEmitters() {
    emitters_.erase(std::remove_if(emitters_.begin(), emitters_.end(),
                                   [&](const Emitter& e) {
                                       if (!e.finished) return false;
                                       return std::none_of(particles_.begin(), particles_.end(),
                                                           [&](const Particle& p) {
                                                               return p.def == e.def && p.fx == e.fx;
                                                           });
                                   }),
                    emitters_.end());
}

} // namespace qz::fx
