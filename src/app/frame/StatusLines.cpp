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

std::vector<std::string> statusLines(const StatusValues& v) {
    Formatter f;
    std::vector<std::string> lines;
    lines.reserve(12);
    lines.push_back(header(f, v));
    lines.push_back(v.rendererText);
    lines.push_back(v.rtText);
    lines.push_back(v.fsrText);
    lines.push_back(f("vessra %.*s | clip %s t %.2f | pos %.0f %.0f %.0f | yaw %.0f", int(v.stateName.size()),
                      v.stateName.data(), v.clip.c_str(), v.clipTime, v.position.x, v.position.y, v.position.z,
                      v.yaw * 57.29578f));
    lines.push_back(f("unit %s (%zu loaded) | checkpoint %d | chapter %d | found %d/%d/%d | music %s",
                      v.unitName.c_str(), v.loadedUnits, v.checkpoint, v.chapter, v.found[0], v.found[1],
                      v.found[2], v.music.empty() ? "-" : v.music.c_str()));
    if (const EnemyStatus* e = nearestEnemy(v.enemies, v.position))
        lines.push_back(f("enemies %zu | nearest %.*s %d %.*s | hp %.0f/%.0f | %.0f units", v.enemies.size(),
                          int(e->typeName.size()), e->typeName.data(), e->uid, int(e->modeName.size()),
                          e->modeName.data(), e->health, e->maxHealth, glm::distance(e->position, v.position)));
    if (v.loadWarnings != 0) lines.push_back(f("!%zu load warnings on stderr", v.loadWarnings));
    lines.push_back(f("water %s | ripples %s | splashes %zu", v.waterEnhanced ? "enhanced" : "original",
                      v.ripplesActive ? "active" : "-", v.splashes));
    lines.push_back(f("effects: %zu emitters | %zu particles | %zu glows | %zu fixture lights | %zu sprite batches",
                      v.emitters, v.particles, v.glows, v.fixtureLights, v.spriteBatches));
    lines.push_back(controls(v));
    lines.push_back(combat(f, v));
    return lines;
}

} // namespace qz::app
