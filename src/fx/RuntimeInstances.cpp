// Glows, lights, screen filters, trails and bolts of the effect runtime.

#include "fx/Runtime.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cstdlib>

namespace qz::fx {

namespace {

glm::vec3 pointOf(const glm::mat4& m) { return glm::vec3(m[3]); }

glm::vec3 normalizedOrZero(glm::vec3 v) {
    const float len = glm::length(v);
    return len != 0.0f ? v / len : glm::vec3(0.0f);
}

template <class T, class Pred> void eraseIf(std::vector<T>& list, Pred pred) {
    list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
}

float growth(float start, float end, int life) {
    return end >= 0.0f && start > 0.0f ? (end / start - 1.0f) / float(life) : 0.0f;
}

} // namespace

bool Runtime::startGlow(const FxPtr& fx, size_t index, int segment, const glm::mat4& at, int owner, bool autoOnly,
                        Bones bones) {
    if (!fx || index >= fx->glows_.size()) return false;
    const GlowDef& d = fx->glows_[index];
    if ((autoOnly && !(d.flags & 1)) || d.kind != 1) return false;
    Glow g;
    g.fx = fx;
    g.def = &d;
    g.owner = owner;
    const int s = segment != 0 ? segment : d.segment;
    const glm::mat4 m = at * fx->segmentMatrix(s, bones);
    g.position = glm::vec3(m * glm::vec4(d.offset, 1.0f));

    const int mode = d.axisMode;
    if ((mode & ~4) != 0) {
        const glm::mat4 from = at * fx->segmentMatrix(d.axisFrom, bones);
        g.axisOrigin = pointOf(from);
        glm::vec3 direction(0.0f);
        if (d.axisTo == d.axisFrom) {
            const int column = std::abs(mode) - 1;
            if (column <= 3) direction = glm::vec3(from[column]) * (mode < 0 ? -1.0f : 1.0f);
        } else {
            direction = pointOf(at * fx->segmentMatrix(d.axisTo, bones)) - g.axisOrigin;
        }
        g.axis = normalizedOrZero(direction);
    }

    g.size = d.size;
    if (d.sizeSpread != 0) {
        const int k = d.sizeSpread;
        g.size = int16_t(std::max(int(d.size) + int(pick(uint32_t(2 * k + 1))) - k, 1));
    }
    if (d.flags & 0x10) {
        draw15();
        g.rotation = uint16_t((random_ >> 16) & 0xFFF);
    }
    if (d.lifeFrames > 0) {
        g.life = 2 * d.lifeFrames;
        g.growX = growth(d.startScale[0], d.endScale[0], g.life);
        g.growY = growth(d.startScale[1], d.endScale[1], g.life);
    } else {
        g.life = owner < 0 ? 60 : -1;
    }
    g.angle = glm::radians(drawUniform() * d.angleSpread + d.angle - d.angleSpread * 0.5f);
    g.spin = glm::radians(drawUniform() * d.spinSpread + d.spin - d.spinSpread * 0.5f) * 0.5f;
    if (!d.frames.empty() && d.frameRate == 0) g.frame = uint16_t(pick(uint32_t(d.frames.size())));
    glows_.push_back(std::move(g));
    return true;
}

void Runtime::tickGlows() {
    for (Glow& g : glows_) {
        g.angle += g.spin;
        g.age += 1;
        g.scaleX += g.growX;
        g.scaleY += g.growY;
        if (g.life > 0) --g.life;
        if (g.stopCountdown > 0) --g.stopCountdown;
        const GlowDef& d = *g.def;
        if (d.frameRate != 0 && !d.frames.empty() && g.age % (2 * int(d.frameRate)) == 0)
            g.frame = uint16_t((g.frame + 1u) % d.frames.size());
    }
    eraseIf(glows_, [](const Glow& g) { return g.life == 0 || g.stopCountdown == 0; });
}

bool Runtime::startLight(const FxPtr& fx, size_t index, int segment, const glm::mat4& at, int owner, bool autoOnly,
                         Bones bones) {
    if (!fx || index >= fx->lights_.size()) return false;
    const LightDef& d = fx->lights_[index];
    if (autoOnly && !d.autoStart) return false;
    LightInstance l;
    l.fx = fx;
    l.def = &d;
    l.owner = owner;
    const glm::mat4 m = at * fx->segmentMatrix(segment != 0 ? segment : d.segment, bones);
    l.position = pointOf(m);
    l.direction = normalizedOrZero(glm::vec3(m[1]));
    const int life = d.lifeFrames != 0 ? int(d.lifeFrames) : int(d.lifeFrames2);
    l.remaining = life < 0 ? (owner < 0 ? 60 : -1) : std::max(life, 1) * 2;
    lights_.push_back(std::move(l));
    return true;
}

void Runtime::tickLights() {
    for (LightInstance& l : lights_) {
        l.age += 1;
        if (l.remaining > 0) --l.remaining;
        if (l.fadeOutCountdown > 0) --l.fadeOutCountdown;
    }
    eraseIf(lights_, [](const LightInstance& l) { return l.remaining == 0 || l.fadeOutCountdown == 0; });
}

void Runtime::collectLights(std::vector<FxLight>& out) const {
    out.clear();
    for (const LightInstance& l : lights_) {
        const LightDef& d = *l.def;
        const int a = l.remaining;
        const int b = l.age;
        const bool endless = a < 0;
        const float c = endless || a + b <= 0 ? 0.0f : float(b) / float(a + b);
        float t = 1.0f;
        const int fadeIn = d.fadeInFrames;
        if (fadeIn > 0 && b < 2 * fadeIn) t = float(b) / float(2 * fadeIn);
        const int fadeOut = d.fadeOutFrames;
        if (l.fadeOutCountdown >= 0)
            t = fadeOut <= 0 ? 0.0f : t * float(l.fadeOutCountdown) / float(2 * fadeOut);
        else if (fadeOut > 0 && !endless && a < 2 * fadeOut)
            t = t * float(a) / float(2 * fadeOut);
        const glm::vec3 end = d.endColour == glm::vec3(0.0f) ? d.startColour : d.endColour;

        FxLight record;
        record.position = l.position;
        record.direction = l.direction;
        record.colour = t * (d.startColour * (1.0f - c) + end * c);
        if (d.startRadius > 0.0f) {
            record.radius = d.endRadius > 0.0f ? d.startRadius * (1.0f - c) + d.endRadius * c : d.startRadius;
            record.templateLight = d.sceneLight ? &*d.sceneLight : nullptr;
        } else if (d.sceneLight) {
            record.radius = d.sceneLight->radius;
            record.templateLight = &*d.sceneLight;
        }
        record.owner = l.owner;
        record.persistent = endless ? 1 : 0;
        out.push_back(record);
    }
}

bool Runtime::startFilter(const FxPtr& fx, size_t index, const glm::mat4& at, int owner, bool autoOnly) {
    if (!fx || index >= fx->filters_.size()) return false;
    const FilterDef& d = fx->filters_[index];
    if (autoOnly && !d.autoStart) return false;
    if (!d.resource && (d.colour & 0xFFFFFFu) == 0) return false;
    FilterInstance f;
    f.fx = fx;
    f.def = &d;
    f.owner = owner;
    f.position = pointOf(at);
    const int fadeIn = std::max<int>(d.fadeInFrames, 0) * 2;
    f.life = d.holdFrames >= 0 ? fadeIn + 2 * d.holdFrames : owner < 0 ? fadeIn + 60 : -1;
    filters_.push_back(std::move(f));
    return true;
}

void Runtime::tickFilters() {
    for (FilterInstance& f : filters_) f.age += 1;
    eraseIf(filters_, [](const FilterInstance& f) {
        return f.life >= 0 && f.age >= f.life + std::max<int>(f.def->fadeOutFrames, 0) * 2;
    });
}

bool Runtime::startTrail(const FxPtr& fx, size_t index, int segmentA, int segmentB, const glm::mat4& at, int owner,
                         bool autoOnly, Bones bones) {
    if (!fx || index >= fx->trails_.size()) return false;
    const TrailDef& d = fx->trails_[index];
    if (autoOnly && !d.autoStart) return false;
    setOwnerPose(owner, at, bones);
    if (d.blocked == 1 || d.segmentFrames == 0) return false;
    if (segmentA == 0 && segmentB == 0) {
        segmentA = d.segmentA;
        segmentB = d.segmentB;
    }
    Trail t;
    t.fx = fx;
    t.def = &d;
    t.owner = owner;
    t.segmentA = int16_t(segmentA);
    t.segmentB = int16_t(segmentB);
    t.life = d.lifeFrames < 0 ? -1 : std::max<int>(d.lifeFrames, 1) * 2;
    trails_.push_back(std::move(t));
    return true;
}

void Runtime::tickTrailSegments() {
    for (TrailSegment& s : trailSegments_) {
        s.fadeOld += s.fadeStep;
        s.fadeNew += s.fadeStep;
        s.age += 1;
    }
    eraseIf(trailSegments_, [](const TrailSegment& s) { return s.age >= s.life; });
}

void Runtime::tickTrails() {
    for (Trail& t : trails_) {
        const auto pose = poses_.find(t.owner);
        if (pose == poses_.end()) {
            t.life = 0;
            continue;
        }
        if (t.life == 0) continue;
        const TrailDef& d = *t.def;
        const ObjectFx& fx = *t.fx;
        const glm::vec3 a = pointOf(attachMatrix(fx, t.segmentA, pose->second.world, pose->second.bones));
        const glm::vec3 b = pointOf(attachMatrix(fx, t.segmentB, pose->second.world, pose->second.bones));
        const float v = d.fade;
        const float in2 = 2.0f * float(d.fadeInFrames);
        const float out2 = 2.0f * float(d.fadeOutFrames);
        float f = v;
        if (float(t.age) < in2)
            f = (float(t.age) / in2) * v + (1.0f - float(t.age) / in2);
        else if (t.life >= 0 && float(t.life) < out2)
            f = (1.0f - float(t.life) / out2) + (float(t.life) / out2) * v;
        if (t.hasPrevious) {
            const float step = (1.0f - v) / (2.0f * float(d.segmentFrames));
            TrailSegment s;
            s.fx = t.fx;
            s.def = t.def;
            s.previousA = t.previousA;
            s.previousB = t.previousB;
            s.currentB = b;
            s.currentA = a;
            s.fadeOld = t.previousFade + step;
            s.fadeNew = f;
            s.fadeStep = step;
            s.life = 2 * int(d.segmentFrames);
            trailSegments_.push_back(std::move(s));
        }
        t.previousA = a;
        t.previousB = b;
        t.hasPrevious = true;
        t.previousFade = f;
        t.age += 1;
        if (t.life > 0) --t.life;
    }
    eraseIf(trails_, [](const Trail& t) { return t.life == 0; });
}

glm::vec3 Runtime::boltPoint(const Bolt& bolt, int segment, glm::vec3 offset, glm::vec3 jitter, const glm::mat4& at,
                             Bones bones) const {
    return glm::vec3(attachMatrix(*bolt.fx, segment, at, bones) * glm::vec4(offset, 1.0f)) + jitter;
}

bool Runtime::startBolt(const FxPtr& fx, size_t index, int segmentA, int segmentB, const glm::mat4& at, int owner,
                        bool autoOnly, Bones bones) {
    if (!fx || index >= fx->bolts_.size()) return false;
    const BoltDef& d = fx->bolts_[index];
    if ((autoOnly && !d.autoStart) || d.lifeFrames == 0) return false;
    Bolt b;
    b.fx = fx;
    b.def = &d;
    b.owner = owner;
    b.id = nextId_++;
    const int frames = int16_t(d.lifeFrames);
    b.life = frames < 0 ? -1 : 2 * int(d.lifeFrames);
    const auto jitter = [&](float amplitude) {
        if (amplitude == 0.0f) return glm::vec3(0.0f);
        const float s1 = drawSigned();
        const float s2 = drawSigned();
        const float s3 = drawSigned();
        return glm::vec3(s3, s2, s1) * amplitude;
    };
    b.jitterA = jitter(d.jitterA);
    b.jitterB = jitter(d.jitterB);
    b.segmentA = int16_t(segmentA != 0 ? segmentA : d.segmentA);
    b.segmentB = int16_t(segmentB != 0 ? segmentB : d.segmentB);
    b.pointA = boltPoint(b, b.segmentA, d.offsetA, b.jitterA, at, bones);
    b.pointB = boltPoint(b, b.segmentB, d.offsetB, b.jitterB, at, bones);
    bolts_.push_back(std::move(b));
    return true;
}

void Runtime::tickBolts() {
    for (Bolt& b : bolts_) {
        b.age += 1;
        if (b.life > 0) --b.life;
        if (b.stopCountdown > 0) --b.stopCountdown;
        const auto pose = poses_.find(b.owner);
        if (pose == poses_.end()) continue;
        b.pointA = boltPoint(b, b.segmentA, b.def->offsetA, b.jitterA, pose->second.world, pose->second.bones);
        if (b.segmentB != kAnchorSegment)
            b.pointB = boltPoint(b, b.segmentB, b.def->offsetB, b.jitterB, pose->second.world, pose->second.bones);
    }
    eraseIf(bolts_, [](const Bolt& b) { return b.life == 0 || b.stopCountdown == 0; });
}

} // namespace qz::fx
