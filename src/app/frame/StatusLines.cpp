#include "app/frame/StatusLines.h"

#include <glm/geometric.hpp>

#include <cstdarg>
#include <cstdio>

namespace qz::app {
namespace {

/// Bounded formatting through one buffer: no piece exceeds 511 bytes.
class Formatter {
public:
    [[gnu::format(printf, 2, 3)]] const char* operator()(const char* format, ...) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer_, sizeof buffer_, format, args);
        va_end(args);
        return buffer_;
    }

private:
    char buffer_[512];
};

using ull = unsigned long long;

std::string header(Formatter& f, const StatusValues& v) {
    std::string rendered;
    if (v.presentedRate > v.renderedRate + 0.5) rendered = f(" (%.1f rendered)", v.renderedRate);
    return f("Quillmoor qz-game | %s | %.1f FPS%s | tick %llu%s%s", v.unitName.c_str(), v.presentedRate,
             rendered.c_str(), ull(v.ticks), v.replay ? " | REPLAY " : "", v.gamepad ? " | gamepad" : "");
}

std::string controls(const StatusValues& v) {
    std::string line;
    for (size_t i = 0; i < kOverlayControls.size(); ++i) {
        if (i != 0) line += " | ";
        line += v.controlLabels[i];
        line += ' ';
        line += kOverlayControls[i].caption;
    }
    return line + " | F1 overlay";
}

std::string combat(Formatter& f, const StatusValues& v) {
    std::string line = f("health %.0f/%.0f | health packs %d | adrenaline %.0f%%%s", v.health, v.maxHealth,
                         v.healthPacks, v.adrenaline * 100.0f, v.headShot ? " HEAD SHOT" : "");
    line += f(" | %.*s", int(v.weaponName.size()), v.weaponName.data());
    if (v.clipSize >= 0) {
        line += f(" %d", v.clipCount);
        if (v.secondClip) line += f("+%d", *v.secondClip);
        line += v.unlimitedReserve ? std::string(" / inf") : std::string(f(" / %d", v.reserve));
    }
    if (!v.carried.empty()) line += " " + v.carried;
    if (v.secondary)
        line += f(" (%.*s %d)", int(v.secondary->first.size()), v.secondary->first.data(), v.secondary->second);
    if (v.aiming) {
        const char* word = v.aimTarget == 0 ? "free aim" : v.aimTarget == 2 ? "LOCKED" : "target";
        line += f("%s | %s", v.reloading ? " RELOADING" : "", word);
    }
    for (float hp : v.dummies) line += f(" | dummy %.0f hp", hp);
    return line;
}

} // namespace

const EnemyStatus* nearestEnemy(const std::vector<EnemyStatus>& enemies, glm::vec3 from) {
    const EnemyStatus* best = nullptr;
    float bestDistance = 0.0f;
    for (const EnemyStatus& e : enemies) {
        if (!(e.health > 0.0f)) continue;
        const float d = glm::distance(e.position, from);
        if (best && !(d < bestDistance)) continue;
        best = &e;
        bestDistance = d;
    }
    return best;
}

namespace {

std::string playerLine(Formatter& f, const StatusValues& v) {
    return f("vessra %.*s | clip %s t %.2f | pos %.0f %.0f %.0f | yaw %.0f", int(v.stateName.size()),
             v.stateName.data(), v.clip.c_str(), v.clipTime, v.position.x, v.position.y, v.position.z,
             v.yaw * 57.29578f);
}

std::string unitLine(Formatter& f, const StatusValues& v) {
    return f("unit %s (%zu loaded) | checkpoint %d | chapter %d | found %d/%d/%d | music %s", v.unitName.c_str(),
             v.loadedUnits, v.checkpoint, v.chapter, v.found[0], v.found[1], v.found[2],
             v.music.empty() ? "-" : v.music.c_str());
}

/// The nearest living enemy's line; empty when none lives.
std::string enemyLine(Formatter& f, const StatusValues& v) {
    const EnemyStatus* e = nearestEnemy(v.enemies, v.position);
    if (!e) return {};
    return f("enemies %zu | nearest %.*s %d %.*s | hp %.0f/%.0f | %.0f units", v.enemies.size(),
             int(e->typeName.size()), e->typeName.data(), e->uid, int(e->modeName.size()), e->modeName.data(),
             e->health, e->maxHealth, glm::distance(e->position, v.position));
}

std::string warningsLine(Formatter& f, const StatusValues& v) {
    return v.loadWarnings == 0 ? std::string() : std::string(f("!%zu load warnings on stderr", v.loadWarnings));
}

std::string waterLine(Formatter& f, const StatusValues& v) {
    return f("water %s | ripples %s | splashes %zu", v.waterEnhanced ? "enhanced" : "original",
             v.ripplesActive ? "active" : "-", v.splashes);
}

std::string effectsLine(Formatter& f, const StatusValues& v) {
    return f("effects: %zu emitters | %zu particles | %zu glows | %zu fixture lights | %zu sprite batches",
             v.emitters, v.particles, v.glows, v.fixtureLights, v.spriteBatches);
}

bool sameHeader(const StatusValues& a, const StatusValues& b) {
    return a.unitName == b.unitName && a.presentedRate == b.presentedRate && a.renderedRate == b.renderedRate &&
           a.ticks == b.ticks && a.replay == b.replay && a.gamepad == b.gamepad;
}

bool samePlayer(const StatusValues& a, const StatusValues& b) {
    return a.stateName == b.stateName && a.clip == b.clip && a.clipTime == b.clipTime && a.position == b.position &&
           a.yaw == b.yaw;
}

bool sameUnit(const StatusValues& a, const StatusValues& b) {
    return a.unitName == b.unitName && a.loadedUnits == b.loadedUnits && a.checkpoint == b.checkpoint &&
           a.chapter == b.chapter && a.found == b.found && a.music == b.music;
}

bool sameCombat(const StatusValues& a, const StatusValues& b) {
    return a.health == b.health && a.maxHealth == b.maxHealth && a.healthPacks == b.healthPacks &&
           a.adrenaline == b.adrenaline && a.headShot == b.headShot && a.weaponName == b.weaponName &&
           a.clipSize == b.clipSize && a.clipCount == b.clipCount && a.secondClip == b.secondClip &&
           a.unlimitedReserve == b.unlimitedReserve && a.reserve == b.reserve && a.carried == b.carried &&
           a.secondary == b.secondary && a.aiming == b.aiming && a.reloading == b.reloading &&
           a.aimTarget == b.aimTarget && a.dummies == b.dummies;
}

} // namespace

std::vector<std::string> statusLines(const StatusValues& v) {
    Formatter f;
    std::vector<std::string> lines;
    lines.reserve(12);
    lines.push_back(header(f, v));
    lines.push_back(v.rendererText);
    lines.push_back(v.rtText);
    lines.push_back(v.fsrText);
    lines.push_back(playerLine(f, v));
    lines.push_back(unitLine(f, v));
    if (std::string enemy = enemyLine(f, v); !enemy.empty()) lines.push_back(std::move(enemy));
    if (v.loadWarnings != 0) lines.push_back(warningsLine(f, v));
    lines.push_back(waterLine(f, v));
    lines.push_back(effectsLine(f, v));
    lines.push_back(controls(v));
    lines.push_back(combat(f, v));
    return lines;
}

const std::vector<std::string>& StatusText::update(const StatusValues& v) {
    Formatter f;
    const StatusValues& l = last_;
    const bool all = !made_;
    bool changed = all;
    // Slot i is made again from `make` when `same` does not hold.
    const auto slot = [&](size_t i, bool same, auto make) {
        if (!all && same) return;
        std::string text = make();
        if (all || text != slots_[i]) changed = true;
        slots_[i] = std::move(text);
    };
    slot(0, sameHeader(v, l), [&] { return header(f, v); });
    slot(1, v.rendererText == l.rendererText, [&] { return v.rendererText; });
    slot(2, v.rtText == l.rtText, [&] { return v.rtText; });
    slot(3, v.fsrText == l.fsrText, [&] { return v.fsrText; });
    slot(4, samePlayer(v, l), [&] { return playerLine(f, v); });
    slot(5, sameUnit(v, l), [&] { return unitLine(f, v); });
    slot(6, v.enemies == l.enemies && v.position == l.position, [&] { return enemyLine(f, v); });
    slot(7, v.loadWarnings == l.loadWarnings, [&] { return warningsLine(f, v); });
    slot(8, v.waterEnhanced == l.waterEnhanced && v.ripplesActive == l.ripplesActive && v.splashes == l.splashes,
         [&] { return waterLine(f, v); });
    slot(9,
         v.emitters == l.emitters && v.particles == l.particles && v.glows == l.glows &&
             v.fixtureLights == l.fixtureLights && v.spriteBatches == l.spriteBatches,
         [&] { return effectsLine(f, v); });
    slot(10, v.controlLabels == l.controlLabels, [&] { return controls(v); });
    slot(11, sameCombat(v, l), [&] { return combat(f, v); });
    last_ = v;
    made_ = true;
    if (!changed) return lines_;
    // The enemy line shows only with a living enemy, the warnings line
    // only with warnings; every other line always.
    shown_.fill(true);
    shown_[6] = !slots_[6].empty();
    shown_[7] = v.loadWarnings != 0;
    size_t n = 0;
    for (size_t i = 0; i < kSlots; ++i)
        if (shown_[i]) ++n;
    lines_.resize(n);
    for (size_t i = 0, at = 0; i < kSlots; ++i)
        if (shown_[i]) lines_[at++].assign(slots_[i]);
    return lines_;
}

} // namespace qz::app
