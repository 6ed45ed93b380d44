#include "app/front/HelpHints.h"

#include "app/sound/GameSound.h"
#include "game/world/World.h"

#include <cctype>
#include <cstdio>

namespace qz::app {

std::string helpHintLine(const std::string& unit, const std::string& condition, int which) {
    if (condition.size() < 7) return {};
    if (unit.size() < 3 || unit[0] != 'l' || !std::isdigit(static_cast<unsigned char>(unit[1]))) return {};
    std::string line = "vo\\vessra\\sc_0";
    line += unit[1];
    line += '_';
    line += condition.substr(5, 2);
    line += which == 0 ? "_hint" : "_answer";
    return line;
}

void playHelpLine(GameSound& sound, uint64_t tick, const std::string& unit, const std::string& condition, int which,
                  const std::function<void(const std::string& line)>& log) {
    const auto say = [&log](const std::string& line) {
        if (log)
            log(line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    };
    const std::string head = "qz-game: tick " + std::to_string(tick) + " help";
    const std::string name = helpHintLine(unit, condition, which);
    if (name.empty()) return say(head + ": no hint condition");

    const audio::SoundNode* node = nullptr;
    if (const auto id = sound.voiceIds().find(name); id != sound.voiceIds().end())
        node = sound.sounds().find(uint32_t(id->second));
    say(head + (which == 0 ? " hint " : " answer ") + condition + " -> " + (node ? name : std::string("no line")));
    if (!node) return;
    uint32_t& handle = sound.hintHandle();
    if (handle != 0) sound.player().stop(handle);
    handle = sound.player().play(node, audio::SoundPlayer::Placement{}, 0).handle;
}

void playHelpHint(GameSound& sound, const game::World& world, int which,
                  const std::function<void(const std::string& line)>& log) {
    const std::string unit = world.units().loaded().empty() ? std::string() : world.units().currentUnit().name;
    playHelpLine(sound, world.ticks(), unit, world.script().currentHintName(), which, log);
}

void playHelpHint(GameSound& sound, const game::World& world, int which) { playHelpHint(sound, world, which, {}); }

} // namespace qz::app
