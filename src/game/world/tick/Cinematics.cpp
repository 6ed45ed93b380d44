// The cinematic objects at the end of a tick: their handler-45 runs, the
// cinematic, bike mounts, the kind-10 event and the chapter a level end
// leads to; and the cinematic's end state applied to the live world.

#include "cine/CineReader.h"
#include "cine/CineStream.h"
#include "game/world/World.h"
#include "game/world/tick/CinematicEnd.h"
#include "game/world/unit/Chapters.h"
#include "transform/Transforms.h"

#include <glm/geometric.hpp>

#include <bit>
#include <exception>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace qz::game {
namespace {

constexpr int kCinematicHandler = 45;
constexpr unsigned kLevelEndEvent = 10;
constexpr std::uint8_t kObjectEventRecord = 6;
constexpr std::uint8_t kWaterVolume = 10;
constexpr float kNearStart = 500.0f;

/// The chapter whose start unit is `unit`; -1 for any other name.
int chapterOf(const std::string& unit) {
    for (std::size_t i = 0; i < kChapterStarts.size(); ++i)
        if (kChapterStarts[i].unit == unit) return int(i);
    return -1;
}

bool volumeContains(const formats::MarkupItem& item, glm::vec3 p) {
    return item.kind == kWaterVolume && item.contains(glm::vec2(p), p.z, glm::vec2(0.0f), 0.0f);
}

} // namespace

CinematicEnd cinematicEnd(const std::vector<char>& stream) {
    const formats::Cine cine = formats::parseCine(stream.data(), stream.size());
    CinematicEnd end;
    for (const formats::Cine::Marker& marker : cine.markers) end.bases.push_back({marker.key, marker.introUid});
    formats::CineReader reader(stream.data(), stream.size(), cine);
    bool anyFrame = false;
    while (reader.next()) anyFrame = true;
    if (cine.markers.empty()) return end;
    for (const formats::Cine::Actor& actor : cine.actors) {
        CinematicEnd::Track track;
        track.uid = actor.introUid == formats::Cine::Actor::kPlayer ? -1 : int(actor.introUid);
        track.base = cine.markers.front().key;
        if (anyFrame && actor.boneCount > 0) {
            const std::size_t root = actor.channel + formats::kCineActorHeadChannels;
            const auto value = [&](std::size_t k) { return std::bit_cast<float>(reader.values[root + k]); };
            track.rotation = {value(3), value(4), value(5)};
            track.position = {value(6), value(7), value(8)};
            track.hasPosition = track.hasRotation = true;
        }
        end.tracks.push_back(track);
    }
    return end;
}

void World::runCinematicObjects() {
    const std::vector<script::Runtime::EventRecord> log = script_.eventLog();
    std::set<int> seen;
    for (const script::Runtime::EventRecord& record : log) {
        if (record.kind != kObjectEventRecord) continue;
        const int uid = int(record.b);
        if (!seen.insert(uid).second) continue;
        const Intros::CinematicObject* found = intros_.cinematicObject(uid);
        if (!found) continue;
        const Intros::CinematicObject entry = *found;

        int next = -1;
        for (const std::string& id : entry.identifiers)
            if (const int c = chapterOf(id); c > progress_.chapter() && (next < 0 || c < next)) next = c;
        const bool changes = next >= 0;

        const script::vm::Value before = script::vm::Value::makeNumber(0);
        script_.startHandler(uid, kCinematicHandler, std::span(&before, 1));
        if (!entry.cinematic.empty()) {
            if (cinematicHook) cinematicHook(entry.cinematic, changes);
            if (!changes) applyCinematicEnd(entry.cinematic);
        }
        const script::vm::Value after = script::vm::Value::makeNumber(1);
        script_.startHandler(uid, kCinematicHandler, std::span(&after, 1));
        for (const int bike : std::exchange(script_.gameState().bikeRequests, {}))
            bikes_.mountBike(bike, bikeView(), bikeRider(), bikeHost_, outbox_.warnings());
        if (script::Object* object = script_.findObject(uid)) script_.fireObjectEvent(kLevelEndEvent, *object, true);
        if (changes) {
            if (chapterHook) chapterHook(next);
            try {
                startChapter(next, 0, false);
            } catch (const std::exception& e) {
                outbox_.warn("level end -> chapter " + std::to_string(next) + ": " + e.what());
            }
            return;
        }
    }
}

void World::applyCinematicEnd(const std::string& name) {
    const vrx::BigfileSet* archive = script_.archive();
    if (!archive) return;
    const std::optional<std::vector<std::uint8_t>> bytes = archive->read("pc-w\\cinstream\\" + name + ".mul");
    if (!bytes) return;
    CinematicEnd end;
    try {
        end = cinematicEnd(formats::mulCinematicData(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    } catch (const std::exception& e) {
        outbox_.warn("cinematic " + name + ": " + e.what());
        return;
    }
    applyCinematicEnd(end);
}

void World::applyCinematicEnd(const CinematicEnd& end) {
    struct Base {
        glm::vec3 position{0.0f};
        std::string unit;
    };
    std::map<std::uint32_t, Base> bases;
    if (!end.bases.empty())
        for (const LoadedUnit& unit : units_.loaded()) {
            if (!unit.level) continue;
            for (const formats::Intro& intro : unit.level->intros)
                for (const CinematicEnd::BaseRecord& base : end.bases)
                    if (std::uint32_t(intro.uid) == base.introUid && !bases.contains(base.key))
                        bases.emplace(base.key, Base{intro.position + unit.offset, unit.name});
        }

    for (const CinematicEnd::Track& track : end.tracks) {
        const auto base = bases.find(track.base);
        if (!track.hasPosition || !track.hasRotation || base == bases.end()) continue;
        const glm::vec3 position = base->second.position + track.position;
        const float yaw = track.rotation.z - transform::kQuarterTurn;
        if (track.uid != -1) {
            bikes_.standBike(track.uid, position, yaw, bikeView());
            continue;
        }
        if (track.position == glm::vec3(0.0f)) continue;
        if (units_.current() < units_.loaded().size()) {
            const LoadedUnit& here = units_.loaded()[units_.current()];
            if (here.start && here.start->given && here.name == units_.startUnit() &&
                glm::distance(position, here.start->position + here.offset) < kNearStart)
                continue;
        }
        std::string target = base->second.unit;
        bool inWater = false;
        for (const LoadedUnit& unit : units_.loaded())
            for (const formats::MarkupItem& item : unit.collision.markups)
                if (volumeContains(item, position - unit.offset)) {
                    target = unit.name;
                    inWater = true;
                }
        if (!inWater && !units_.collision().raycastDefault(position + glm::vec3(0, 0, 100), {0, 0, -1},
                                                           20000.0f).hit) continue;
        for (std::size_t i = 0; i < units_.loaded().size(); ++i)
            if (units_.loaded()[i].name == target) {
                if (i != units_.current()) streamUnits(i, false);
                break;
            }
        PlayerState state = player_.current;
        state.position = position;
        state.yaw = yaw;
        state.velocity = glm::vec3(0.0f);
        setPlayerState(state, yaw, cameras_.camera().pitch);
        script_.forgetPlayerPosition();
    }
}

} // namespace qz::game
