// Entering units, starting chapters and completing unit transitions.

#include "game/world/World.h"
#include "game/world/unit/Chapters.h"
#include "vrx/FormatError.h"

#include <algorithm>

namespace qz::game {
namespace {

constexpr float kEntryPitch = -0.0225f;
constexpr int kPistols = 0;
constexpr int kHammer = 4;

/// Where entering `unit` puts the player: `spawn`, else the last checkpoint
/// of uid `spawnId`, else the unit's start.
Spawn entrySpawn(const UnitData& unit, int spawnId, const std::optional<Spawn>& spawn) {
    if (spawn) return *spawn;
    std::optional<Spawn> chosen;
    for (const UnitData::Marker& checkpoint : unit.checkpoints)
        if (checkpoint.uid == spawnId) chosen = Spawn{checkpoint.position, checkpoint.heading, false};
    if (chosen) return *chosen;
    if (!unit.start) throw vrx::FormatError(unit.name + ": no intro to spawn at");
    return *unit.start;
}

std::set<std::string> chapterItems(int chapter) {
    if (chapter < 5) return {};
    std::set<std::string> items{"g_belt", "g_gauntletleft", "g_gauntletright"};
    if (chapter >= 6) items.insert("wp_vuzovozivu");
    return items;
}

} // namespace

void World::enterUnit(const std::string& unit, int spawnId, std::optional<Spawn> spawn) {
    LoadedUnit entered = units_.load(unit);
    const Spawn at = entrySpawn(entered, spawnId, spawn);
    // Nothing of the world has changed up to here.

    appearance_.enterUnit(entered.outfit);

    units_.enter(std::move(entered));
    progress_.forgetRestartOffset();

    bikes_.requestImport();
    player_.current = PlayerState{};
    streamUnits(0, true);
    applyUnitTransitions(true);

    player_.resetAt(glm::vec2(at.position), at.position.z, at.yaw);
    units_.setEntryPosition(at.position);
    previousPlayer_ = player_.current;
    cameras_.placeCamera(at.yaw, kEntryPitch, cameraViews());

    water_.enterUnit();
    pose_.posePlayer(true, 0.0f, poseView(), poseRagdoll());
}

void World::startChapter(int number, int weapon, bool useWeapon) {
    const ChapterStart& start = kChapterStarts.at(size_t(unsigned(number)));
    enterUnit(std::string(start.unit), 0, std::nullopt);
    units_.setStart(std::string(start.unit), std::nullopt);
    progress_.startChapter(number);

    float m = maxHealth();
    if (m > 0.0f)
        combat_.health().maxHealth = m;
    else
        m = combat_.health().maxHealth;
    combat_.health().health = m;
    combat_.health().regenStart = combat_.health().clock;
    combat_.health().regenFrom = m;
    combat_.health().reactionTimer = 0.0f;
    combat_.health().lastKind = 0;

    setOwnedItems(chapterItems(number));
    resetLoadout(number, weapon, useWeapon);
    queueChapterStartEvent(number);
}

void World::resetLoadout(int chapterNumber, int weapon, bool useWeapon) {
    const size_t level = size_t(std::clamp(combat_.health().tailoring[1], 0, 2));
    const std::array<WeaponData, 7>& tuning = weaponTuning();
    for (const size_t w : {1u, 2u, 3u, 5u, 6u}) {
        combat_.state().clip[w] = {tuning[w].clipSize, tuning[w].dual ? tuning[w].clipSize : 0};
        combat_.state().reserve[w] = tuning[w].startReserve[level];
    }
    combat_.state().weapon = combat_.state().previous = combat_.state().want = 0;
    combat_.state().hammer = PlayerCombat::Hammer{};
    combat_.state().drawn = combat_.state().redraw = false;
    combat_.state().drawT = 0.0f;
    combat_.state().reload = 0.0f;
    if (useWeapon && weapon != kPistols && weapon != kHammer)
        combat_.state().secondary = weapon;
    else
        combat_.state().secondary = chapterNumber >= 0 && chapterNumber < 9 ? kChapterWeapons[size_t(chapterNumber)] : 0;
}

void World::applyUnitTransitions(bool all) {
    if (units_.transitions().empty()) return;
    const std::optional<MarkupRef> hang = playerRef(player_.current.attachMarkup);
    const std::optional<MarkupRef> climb = playerRef(player_.current.climbMarkup);
    if (units_.joinDue(all, ticks_, outbox_.warnings())) rebuildUnitSet(hang, climb);
}

} // namespace qz::game
