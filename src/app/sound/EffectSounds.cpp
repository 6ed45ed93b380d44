#include "app/sound/EffectSounds.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace qz::app {
namespace {

GameSound::LineSink stderrSink() {
    return [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

/// The DTP id a sound record stands for in the log: its first child's id
/// when it is a container over a reference, else 0.
uint32_t recordDtp(const audio::SoundNode& node) {
    if (node.kind != audio::SoundNode::Assignment || node.children.empty()) return 0;
    const audio::SoundNode& child = node.children.front();
    return child.kind == audio::SoundNode::Reference ? child.soundId : 0;
}

std::string format(const char* pattern, auto... args) {
    const int n = std::snprintf(nullptr, 0, pattern, args...);
    if (n <= 0) return {};
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern, args...);
    text.resize(size_t(n));
    return text;
}

} // namespace

EffectSounds::EffectSounds(GameSound& sound, TickSource tick, GameSound::LineSink log)
    : sound_(sound), tick_(std::move(tick)), log_(log ? std::move(log) : stderrSink()) {}

bool EffectSounds::addBank(const fx::ObjectFx& fx) {
    try {
        sound_.addBank(fx);
        return true;
    } catch (const std::exception& e) {
        // The file counts as registered: reported once, its sounds play without its bank.
        log_(format("qz-game: sound bank of %s: %s", fx.name_.c_str(), e.what()));
        return false;
    }
}

float EffectSounds::unit() {
    const float u = float(random_()) * 0x1p-32f;
    return u >= 1.0f ? std::nextafter(1.0f, 0.0f) : u;
}

void EffectSounds::eventSound(const fx::ObjectFx& fx, const fx::Event& event, glm::vec3 position,
                              unsigned char material) {
    const fx::EventSound wanted = fx::eventSound(event);
    if (wanted.kind != fx::kNoEventSound) eventSound(fx, wanted, position, material);
}

void EffectSounds::eventSound(const fx::ObjectFx& fx, const fx::EventSound& event, glm::vec3 position,
                              unsigned char material) {
    if (!fx.drm_ || !addBank(fx)) return;
    const audio::SoundNode* node = nullptr;
    uint32_t dtp = event.dtp[0];
    if (event.kind == fx::EventSound::Record) {
        node = sound_.soundAt(fx, event.sound);
        dtp = recordDtp(*node);
    } else {
        if (event.kind == fx::EventSound::OneOfThree) {
            const uint32_t a = event.counts[0], b = event.counts[1], n = a + b + event.counts[2];
            if (n == 0) return;
            const uint32_t i = std::uniform_int_distribution<uint32_t>(0, n - 1)(random_);
            dtp = i < a ? event.dtp[0] : i - a < b ? event.dtp[1] : event.dtp[2];
        }
        node = sound_.sounds().find(dtp);
    }
    if (!node) return;

    audio::SoundPlayer::Variation v;
    const bool varied = event.kind == fx::EventSound::Varied;
    if (varied) {
        // fmin/fmax: a value that is not a number ends at a limit, never in the mix.
        const auto spread = [this](float base, float range) {
            return range != 0.0f ? base + range * (2.0f * unit() - 1.0f) : base;
        };
        v.volume = std::fmax(0.0f, std::fmin(1.0f, spread(event.volume, event.volumeRange)));
        v.semitones = std::fmax(-60.0f, std::fmin(60.0f, spread(event.semitones, event.semitoneRange)));
        const float delay = spread(event.delay, event.delayRange);
        v.delay = delay > 0.0f ? double(delay) : 0.0;
    }
    audio::SoundPlayer& player = sound_.player();
    const uint32_t handle = player.play(node, {position, true}, material, v).handle;
    std::string line = format("qz-game: tick %llu anim sound %s frame %u DTP %u material %u%s", tick_(),
                              fx.name_.c_str(), unsigned(event.frame), dtp, unsigned(material),
                              handle == 0 ? " (silent)" : "");
    if (varied) line += format(" volume %.2f semitones %.2f delay %.2f", v.volume, v.semitones, v.delay);
    log_(line);
}

void EffectSounds::slotSound(const fx::ObjectFx& fx, unsigned char slot, unsigned char operation, int owner,
                             glm::vec3 position, unsigned char material) {
    if (!fx.drm_ || slot >= fx.soundSlots_.size() || fx.soundSlots_[slot].section < 0 || !addBank(fx)) return;
    audio::SoundPlayer& player = sound_.player();
    auto& table = sound_.slotSounds();
    const GameSound::SlotSoundKey key{owner, fx.drm_.get(), slot};
    const auto found = table.find(key);
    if (found != table.end()) {
        const uint32_t handle = found->second;
        if (operation == 0) {
            player.stop(handle);
            table.erase(found);
            return;
        }
        if (player.isActive(handle)) {
            if (operation == 1) return player.moveTo(handle, position);
            player.fadeOut(handle, 0.0f);
        }
    } else if (operation == 0) {
        return;
    }
    startSlot(fx, key, fx.soundSlots_[slot], position, material);
}

void EffectSounds::startSlot(const fx::ObjectFx& fx, const GameSound::SlotSoundKey& key, const fx::SoundSlot& slot,
                             glm::vec3 position, unsigned char material) {
    const audio::SoundNode* node = sound_.soundAt(fx, {uint32_t(slot.section), slot.offset});
    const uint32_t handle = sound_.player().play(node, {position, true}, material).handle;
    sound_.slotSounds()[key] = handle;
    log_(format("qz-game: tick %llu slot sound %s owner %d slot %u%s", tick_(), fx.name_.c_str(), key.owner,
                unsigned(key.slot), handle == 0 ? " (silent)" : ""));
}

void EffectSounds::ownerRemoved(int owner) {
    auto& table = sound_.slotSounds();
    for (auto it = table.begin(); it != table.end();) {
        if (it->first.owner != owner) {
            ++it;
            continue;
        }
        sound_.player().stop(it->second);
        it = table.erase(it);
    }
}

} // namespace qz::app
