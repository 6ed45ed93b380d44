// Game sound's per-unit records (sound banks, sfx markers, enemy barks) and
// the per-tick marker step.
#include "app/sound/GameSound.h"

#include "game/world/World.h"

#include <algorithm>
#include <set>
#include <utility>

namespace qz::app {

void GameSound::addUnit(const game::World&, const std::string& name, std::shared_ptr<const vrx::Drm> drm) {
    UnitSound* record = nullptr;
    try {
        sounds_.addDrm(drm);
        mixer_.loadBank(*drm);
        std::vector<SfxMarker> markers = readSfxMarkers(*drm);
        UnitSound unit;
        unit.drm = drm;
        unit.states = makeSfxRefStates(markers);
        unit.markers = std::move(markers);
        record = &units_.emplace(name, std::move(unit)).first->second;
        for (const vrx::Drm::Section& section : drm->sections) {
            if (section.type != vrx::section::kDtpData) continue;
            const audio::SoundNode* node = sounds_.find(section.id);
            if (!node) continue;
            const std::string bark = barkName(streamNameOf(*node));
            if (!bark.empty()) record->barks[bark].push_back(section.id);
        }
    } catch (const std::exception& e) {
        say("qz-game: sfxmarkers of %s: %s", name.c_str(), e.what());
        if (!record) units_.emplace(name, UnitSound{.drm = drm});
    }
}

void GameSound::syncUnits(const game::World& world) {
    std::set<std::string> loaded;
    for (const game::LoadedUnit& unit : world.units().loaded()) loaded.insert(unit.name);
    for (const game::LoadedUnit& unit : world.units().loaded())
        if (!units_.contains(unit.name) && unit.drm) addUnit(world, unit.name, unit.drm);
    for (auto it = units_.begin(); it != units_.end();) {
        if (loaded.contains(it->first)) {
            ++it;
            continue;
        }
        // A sound with a sustaining envelope goes into its release, still
        // reading the marker's sound tree: the markers stay until it ends.
        ReleasingMarkers gone;
        for (const auto& [key, handle] : it->second.playing) {
            player_.stop(handle);
            if (player_.isActive(handle)) gone.handles.push_back(handle);
        }
        if (!gone.handles.empty()) {
            gone.markers = std::move(it->second.markers);
            releasingMarkers_.push_back(std::move(gone));
        }
        it = units_.erase(it);
    }
}

void GameSound::dropReleasedMarkers() {
    std::erase_if(releasingMarkers_, [this](const ReleasingMarkers& m) {
        return std::none_of(m.handles.begin(), m.handles.end(), [this](uint32_t h) { return player_.isActive(h); });
    });
}

void GameSound::updateSfxMarkers(game::World& world) {
    const std::array<uint8_t, 256>& vars = std::as_const(world.script()).gameState().gameValues;
    const glm::vec3 player = world.player().current.position;
    for (const game::LoadedUnit& loaded : world.units().loaded()) {
        const auto found = units_.find(loaded.name);
        if (found == units_.end()) continue;
        UnitSound& unit = found->second;
        const glm::vec3 origin = loaded.offset;
        for (const auto& [i, j] : scanSfxMarkers(unit.states, unit.markers, player - origin)) {
            const SfxMarker& m = unit.markers[i];
            const SfxMarkerRef& r = m.refs[j];
            switch (r.action) {
            case 0:
                for (int32_t s : r.soundIndices) {
                    if (s < 0 || size_t(s) >= m.sounds.size()) continue;
                    uint32_t& handle = unit.playing[{uint64_t(i), uint64_t(s)}];
                    if (player_.isActive(handle)) continue;
                    handle = player_.play(&m.sounds[size_t(s)], {m.position + origin, true}, 0).handle;
                    say("qz-game: tick %llu sfxmarker %s #%zu (id %u) start sound %d%s",
                        static_cast<unsigned long long>(world.ticks()), loaded.name.c_str(), i, m.id, s,
                        handle == 0 ? " (silent)" : "");
                }
                break;
            case 1:
                for (int32_t s : r.soundIndices) {
                    const auto p = unit.playing.find({uint64_t(i), uint64_t(int64_t(s))});
                    if (p == unit.playing.end()) continue;
                    player_.stop(p->second);
                    unit.playing.erase(p);
                }
                break;
            case 2: world.script().setGameValue(r.musicVar, r.musicValue); break;
            case 3: world.script().setGameValue(r.musicVar, uint8_t(vars[r.musicVar] + r.musicValue)); break;
            case 4: world.script().setGameValue(r.musicVar, uint8_t(vars[r.musicVar] - r.musicValue)); break;
            default: break;
            }
        }
    }
}

} // namespace qz::app
