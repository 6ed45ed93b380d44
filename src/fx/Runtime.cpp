#include "fx/Runtime.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace qz::fx {

namespace {

int eventKind(const Event& event) { return event.code & 7; }
unsigned subChannel(const Event& event) { return (event.code >> 4) & 0x3F; }
int trigger(const Event& event) { return (event.code >> 10) & 3; }

bool validSlotSound(const Event& event) {
    return eventKind(event) == 2 && event.command.type == 96 && (event.command.index & 0xFF) != 0xFF &&
           (event.command.segment & 0xFF) != 0xFF;
}

bool subMatches(const Event& event, unsigned sub) {
    const unsigned channel = subChannel(event);
    return channel == 0 || channel == (sub & 0xFF);
}

glm::vec3 translation(const glm::mat4& m) { return glm::vec3(m[3]); }

template <class T, class Pred> void eraseIf(std::vector<T>& list, Pred pred) {
    list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
}

} // namespace

uint32_t Runtime::draw15() {
    random_ = random_ * 1103515245u + 12345u;
    return (random_ >> 16) & 0x7FFF;
}

float Runtime::drawUniform() { return float(draw15()) * (1.0f / 32768.0f); }

float Runtime::drawSigned() {
    random_ = random_ * 1103515245u + 12345u;
    return float(int32_t((random_ >> 16) & 0x1FFF) - 4095) * (1.0f / 4096.0f);
}

uint32_t Runtime::pick(uint32_t n) { return n == 0 ? 0 : draw15() % n; }

glm::mat4 Runtime::attachMatrix(const ObjectFx& fx, int segment, const glm::mat4& at, Bones bones) const {
    if (segment == kAnchorSegment && anchorValid_) return glm::translate(glm::mat4(1.0f), anchor_);
    return at * fx.segmentMatrix(segment, bones);
}

bool Runtime::runCommand(const FxPtr& fx, const Command& command, const glm::mat4& at, int owner, bool autoOnly,
                         Bones bones) {
    if (!fx) return false;
    const int type = command.type;
    if (type >= 13 && type <= 16) {
        if (commandHook_) commandHook_(command, owner, translation(at));
        return false;
    }
    if (!enabled_ && type != 33 && type != 34) return false;
    const size_t index = command.index;
    const int segment = command.segment == 255 ? 0 : int(int16_t(command.segment));
    const int count = int(int16_t(command.count));
    switch (type) {
    case 3: return startEmitter(fx, index, segment, count, at, owner, autoOnly, bones);
    case 4: {
        const int n = command.count != 0 ? int(command.count) : int(fx->segmentMatrices_.size());
        const int first = int(command.segment);
        if (first >= n) return false;
        bool any = false;
        for (int s = first; s < n; ++s) any = startEmitter(fx, index, s, 0, at, owner, autoOnly, bones) || any;
        return any;
    }
    case 5: return startTrail(fx, index, segment, count, at, owner, autoOnly, bones);
    case 6: return startGlow(fx, index, segment, at, owner, autoOnly, bones);
    case 9: return startBolt(fx, index, segment, count, at, owner, autoOnly, bones);
    case 11: return startFilter(fx, index, at, owner, autoOnly);
    case 17: return startLight(fx, index, segment, at, owner, autoOnly, bones);
    case 21:
    case 26: stopEffects(owner, int16_t(command.index), false); return false;
    case 22: return startTrail(fx, index, int(int16_t(command.segment)), count, at, owner, autoOnly, bones);
    case 24:
    case 27: stopEffects(owner, int16_t(command.index), true); return false;
    case 25: return startBolt(fx, index, 0, 0, at, owner, autoOnly, bones);
    case 28:
    case 47: return runAlias(fx, command, at, owner, autoOnly, bones);
    case 29:
    case 32: return startEmitter(fx, index, 0, 0, at, owner, autoOnly, bones);
    case 33: {
        if (command.count != 0) return false;
        const float v = float(command.index) / 255.0f;
        if (command.segment != 0)
            setFade(owner, int(command.segment), -1.0f, v);
        else
            setFade(owner, 0, v, v);
        return true;
    }
    case 34:
        if (command.segment != 0) return false;
        return fadeByDefinition(*fx, index, owner);
    default: return false;
    }
}

bool Runtime::fadeByDefinition(const ObjectFx& fx, size_t index, int owner) {
    if (index >= fx.fades_.size()) return false;
    const FadeDef& d = fx.fades_[index];
    if (d.flags & 0x80) return false;
    const int frames = int16_t(d.frames & 0xFFFF);
    setFade(owner, frames, frames != 0 ? d.from : d.to, d.to);
    return true;
}

bool Runtime::runAlias(const FxPtr& fx, const Command& command, const glm::mat4& at, int owner, bool autoOnly,
                       Bones bones) {
    if (command.index > 255) return false;
    const auto alias = std::find_if(fx->aliases_.begin(), fx->aliases_.end(),
                                    [&](const FxAlias& a) { return a.id == command.index; });
    if (alias == fx->aliases_.end()) return false;
    const size_t i = alias->index;
    switch (alias->kind) {
    case 0: return startEmitter(fx, i, 0, 0, at, owner, autoOnly, bones);
    case 1: return startTrail(fx, i, 0, 0, at, owner, autoOnly, bones);
    case 2: return startGlow(fx, i, 0, at, owner, autoOnly, bones);
    case 3: return startBolt(fx, i, 0, 0, at, owner, autoOnly, bones);
    case 5: return startFilter(fx, i, at, owner, autoOnly);
    case 6: return startLight(fx, i, 0, at, owner, autoOnly, bones);
    case 7: return !autoOnly && fadeByDefinition(*fx, i, owner); // fades carry no automatic-start mark
    default: return false;
    }
}

void Runtime::runEvent(const FxPtr& fx, const Event& event, const glm::mat4& at, int owner, unsigned sub,
                       Bones bones) {
    const int k = eventKind(event);
    if (k == 1) {
        if (event.mark == ',') return;
        if (event.mark == '-' && (sub == 2 || sub == 3)) return;
        runCommand(fx, event.command, at, owner, false, bones);
        return;
    }
    if (eventHook_ && event.command.placement != 255 && k < 4) {
        const glm::mat4 place = event.command.placement == 3
                                    ? glm::mat4(1.0f)
                                    : fx->segmentMatrix(event.command.placementSegment, bones);
        eventHook_(*fx, event, translation(at * place), static_cast<unsigned char>(sub));
        return;
    }
    if (validSlotSound(event)) emitSlotSound(*fx, event.command.segment, at, owner, sub, bones);
}

void Runtime::runObjectEvents(const FxPtr& fx, const std::vector<Event>& events, const glm::mat4& at, int owner,
                              int triggerArg, unsigned sub, Bones bones) {
    if (!fx) return;
    for (const Event& event : events) {
        if (trigger(event) != triggerArg || !subMatches(event, sub)) continue;
        runEvent(fx, event, at, owner, sub, bones);
    }
}

void Runtime::runMarkedEvents(const FxPtr& fx, char mark, const glm::mat4& at, int owner, uint8_t sub) {
    if (!fx) return;
    for (const Event& event : fx->events_) {
        if (event.mark != uint8_t(mark) || (subChannel(event) != 0 && subChannel(event) != sub)) continue;
        if (eventKind(event) == 1) {
            runCommand(fx, event.command, at, owner, false, {});
        } else if (eventHook_ && event.command.placement != 255 && !(event.code & 4)) {
            eventHook_(*fx, event, translation(at), static_cast<unsigned char>(sub));
        }
    }
}

void Runtime::runTimedEvents(const FxPtr& fx, const std::vector<Event>& events, const glm::mat4& at, int owner,
                             unsigned sub, float from, float to, Bones bones) {
    if (!fx) return;
    for (const Event& event : events) {
        const float t = float(event.time);
        if (!(from <= t && t < to) || trigger(event) != 0 || !subMatches(event, sub)) continue;
        runEvent(fx, event, at, owner, sub, bones);
    }
}

int Runtime::startObject(const FxPtr& fx, const glm::mat4& at, int owner, bool withEffects) {
    if (!fx || fx->events_.empty()) return 0;
    int started = 0;
    for (const Event& event : fx->events_) {
        if (event.mark != 0 || subChannel(event) != 0) continue;
        if (eventKind(event) == 1) {
            if (withEffects && runCommand(fx, event.command, at, owner, true, {})) ++started;
        } else if (validSlotSound(event)) {
            emitSlotSound(*fx, event.command.segment, at, owner, 0, {});
        }
    }
    return started;
}

void Runtime::emitSlotSound(const ObjectFx& fx, unsigned slot, const glm::mat4& at, int owner, unsigned sub,
                            Bones bones) {
    const unsigned low = slot & 0xFF;
    if (!slotSoundHook_ || low >= fx.soundSlots_.size()) return;
    const glm::vec3 position = translation(at * fx.segmentMatrix(fx.soundSlots_[low].segment, bones));
    slotSoundHook_(fx, static_cast<unsigned char>(low), static_cast<unsigned char>((slot >> 8) & 0xFF), owner,
                   position, static_cast<unsigned char>(sub));
}

void Runtime::startSequence(FxPtr fx, const std::vector<Event>& events, const glm::mat4& at, unsigned sub,
                            glm::vec3 anchor, bool anchorValid) {
    if (!fx) return;
    anchor_ = anchor;
    anchorValid_ = anchorValid;
    runTimedEvents(fx, events, at, -1, sub, 0.0f, 0.5f);
    anchorValid_ = false;
    Sequence s;
    s.fx = std::move(fx);
    s.events = &events;
    s.at = at;
    s.sub = static_cast<uint8_t>(sub);
    s.anchor = anchor;
    s.anchorValid = anchorValid;
    sequences_.push_back(std::move(s));
}

void Runtime::tickSequences() {
    const size_t count = sequences_.size();
    for (size_t i = 0; i < count; ++i) {
        // A sequence's events may start sequences: work on copies.
        const FxPtr fx = sequences_[i].fx;
        const std::vector<Event>* events = sequences_[i].events;
        const glm::mat4 at = sequences_[i].at;
        const unsigned sub = sequences_[i].sub;
        anchor_ = sequences_[i].anchor;
        anchorValid_ = sequences_[i].anchorValid;
        const int a = sequences_[i].age++;
        if (events) runTimedEvents(fx, *events, at, -1, sub, float(a + 1) / 2.0f, float(a + 2) / 2.0f);
    }
    anchorValid_ = false;
    eraseIf(sequences_, [](const Sequence& s) {
        if (!s.events) return true;
        return std::none_of(s.events->begin(), s.events->end(),
                            [&](const Event& e) { return 2 * int(e.time) > s.age; });
    });
}

void Runtime::stopEffects(int owner, int stopId, bool immediately) {
    const auto matches = [&](int32_t instanceOwner, int defStop) {
        return instanceOwner == owner && (stopId == -1 || stopId == defStop);
    };
    for (Glow& g : glows_) {
        if (!matches(g.owner, g.def->stopId) || g.stopCountdown >= 0) continue;
        g.stopCountdown = immediately ? 0 : int32_t(unsigned(g.def->fadeOutFrames) * 2u);
    }
    for (LightInstance& l : lights_) {
        if (l.owner != owner || l.fadeOutCountdown >= 0) continue;
        l.fadeOutCountdown = immediately ? 0 : std::max<int32_t>(l.def->fadeOutFrames, 0) * 2;
    }
    for (FilterInstance& f : filters_) {
        if (!matches(f.owner, f.def->stopId)) continue;
        if (immediately) {
            f.age = 0x3FFFFFFF;
            f.life = 0;
        } else if (f.life < 0) {
            f.age = f.life = std::max<int32_t>(f.def->fadeInFrames, 0) * 2;
        }
    }
    for (Trail& t : trails_)
        if (matches(t.owner, t.def->stopId)) t.life = 0;
    for (Bolt& b : bolts_) {
        if (!matches(b.owner, b.def->stopId) || b.stopCountdown >= 0) continue;
        b.stopCountdown = immediately ? 0 : std::max<int32_t>(b.def->fadeOutFrames, 0) * 2;
    }
}

void Runtime::setFade(int owner, int frames, float from, float to) {
    Fade& f = fades_[owner];
    if (from >= 0.0f) f.current = from;
    f.target = to;
    if (frames != 0) {
        f.step = (to - f.current) / float(frames);
    } else {
        f.current = to;
        f.step = 0.0f;
    }
}

void Runtime::tickFades() {
    for (auto& [owner, f] : fades_) {
        if (f.step == 0.0f) {
            f.current = f.target;
            continue;
        }
        const float next = f.current + f.step * 0.5f;
        f.current = f.step < 0.0f ? std::max(next, f.target) : std::min(next, f.target);
    }
}

void Runtime::setOwnerPose(int owner, const glm::mat4& world, Bones bones) {
    OwnerPose& pose = poses_[owner];
    pose.world = world;
    pose.bones.assign(bones.begin(), bones.end());
}

void Runtime::removeOwner(int owner) {
    if (ownerRemovedHook_) ownerRemovedHook_(owner);
    for (Emitter& e : emitters_)
        if (e.owner == owner) e.finished = true;
    stopEffects(owner, -1, false);
    fades_.erase(owner);
}

bool Runtime::hasLiveEffects(int owner) const {
    const auto own = [owner](const auto& x) { return x.owner == owner; };
    return std::any_of(emitters_.begin(), emitters_.end(),
                       [&](const Emitter& e) { return own(e) && !e.finished; }) ||
           std::any_of(glows_.begin(), glows_.end(), [&](const Glow& g) { return own(g) && g.stopCountdown < 0; }) ||
           std::any_of(bolts_.begin(), bolts_.end(), [&](const Bolt& b) { return own(b) && b.stopCountdown < 0; }) ||
           std::any_of(lights_.begin(), lights_.end(),
                       [&](const LightInstance& l) { return own(l) && l.fadeOutCountdown < 0; }) ||
           std::any_of(filters_.begin(), filters_.end(),
                       [&](const FilterInstance& f) { return own(f) && f.life < 0; }) ||
           std::any_of(trails_.begin(), trails_.end(), [&](const Trail& t) { return own(t) && t.life != 0; });
}

void Runtime::moveOwner(int owner, glm::vec3 delta) {
    for (Emitter& e : emitters_) {
        if (e.owner != owner) continue;
        e.pointA += delta;
        e.pointB += delta;
    }
}

void Runtime::tick(glm::vec3 listener) {
    tickFades();
    tickSequences();
    moveParticles();
    tickEmitters(listener);
    removeExpiredParticles();
    tickGlows();
    tickLights();
    tickFilters();
    tickTrailSegments();
    tickTrails();
    tickBolts();
    poses_.clear();
    removeFinishedEmitters();
}

} // namespace qz::fx
