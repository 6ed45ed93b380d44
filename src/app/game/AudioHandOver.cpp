#include "app/game/AudioHandOver.h"

#include "app/Music.h"
#include "app/sound/GameSound.h"
#include "audio/Mixer.h"
#include "audio/Mul.h"
#include "audio/VoiceParams.h"
#include "game/world/World.h"
#include "sdl/SdlVideo.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <cstdio>
#include <memory>
#include <mutex>

namespace qz::app {

bool AudioHandOver::playing(int voice) const {
    if (voice == 0 || !owners_.mixer) return false;
    std::lock_guard<std::mutex> lock(owners_.mixer->mutex);
    for (const audio::Mixer::Voice& v : owners_.mixer->voices)
        if (int(v.id) == voice && !v.finished) return true;
    return false;
}

unsigned long long AudioHandOver::tick() const {
    return owners_.world ? static_cast<unsigned long long>(owners_.world->ticks()) : 0ull;
}

void AudioHandOver::setTitleMusic(bool on, const std::string& reason) {
    if (!owners_.audio || !owners_.mixer) return;
    if (!on) {
        if (playing(titleVoice_)) {
            owners_.mixer->stop(titleVoice_, 1.05f);
            std::fprintf(stderr, "qz-game: tick %llu music title stops (%s, %.2f s fade)\n", tick(), reason.c_str(),
                         1.05);
        }
        titleVoice_ = 0;
        if (menuSoundVoice_ != 0) owners_.mixer->stopImmediately(menuSoundVoice_);
        menuSoundVoice_ = 0;
        return;
    }
    if (!playing(titleVoice_)) {
        try {
            std::optional<std::vector<uint8_t>> bytes = owners_.archives->read(kTitleTheme);
            if (!bytes) throw vrx::FormatError(std::string(kTitleTheme) + " not in bigfile");
            audio::Mul mul = audio::Mul::parse(bytes->data(), bytes->size());
            titleVoice_ = owners_.mixer->playMusic(std::make_shared<const audio::Pcm>(std::move(mul.pcm)), {}, 1.0f);
            std::fprintf(stderr, "qz-game: tick %llu music title (%s)\n", tick(), reason.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qz-game: title music: %s\n", e.what());
        }
    }
    startMenuSound();
}

void AudioHandOver::startMenuSound() {
    std::optional<MenuMovie>* movie = owners_.menuMovie;
    if (!movie || !*movie || !(*movie)->sound || playing(menuSoundVoice_)) return;
    MenuMovie& m = **movie;
    try {
        // Picture and sound start together.
        m.startTicks = owners_.now ? owners_.now() : 0;
        m.rewind();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: main menu movie: %s\n", e.what());
    }
    audio::VoiceParams params;
    params.loop = true;
    params.bus = audio::bus::kEffects;
    menuSoundVoice_ = owners_.mixer->playPcm(m.sound, params);
    const audio::Pcm& pcm = *m.sound;
    const double seconds =
        pcm.channels == 0 || pcm.sampleRate == 0 ? 0.0 : double(pcm.samples.size()) / pcm.channels / pcm.sampleRate;
    std::fprintf(stderr, "qz-game: tick %llu main menu movie sound (%.1f s loop)\n", tick(), seconds);
}

void AudioHandOver::playMovieFromMenu(const std::string& file) {
    setTitleMusic(false, "movie");
    if (owners_.audio && owners_.mixer) {
        if (owners_.worldSoundHeld) *owners_.worldSoundHeld = true;
        const std::lock_guard<std::mutex> lock(owners_.mixer->mutex);
        owners_.mixer->holdWorld = true;
    }
    const sdl::GlCurrent context = sdl::currentGl();
    if (owners_.playMovie) owners_.playMovie(file);
    sdl::makeGlCurrent(context);
    if (owners_.atMainMenu && owners_.atMainMenu()) setTitleMusic(true, "movie");
}

void AudioHandOver::resetAudio(const std::string& reason) {
    if (owners_.world) owners_.world->script().clearMusicRequests();
    if (!owners_.audio || !owners_.mixer) return;
    if (owners_.musicTick) *owners_.musicTick = tick();
    if (Music* music = owners_.music) {
        bool any = false;
        for (const Music::Slot& slot : music->slots)
            any = any || !slot.name.empty() || !slot.pendingName.empty() || playing(slot.voice);
        if (any) {
            std::fprintf(stderr, "qz-game: tick %llu music stops (%s)\n", tick(), reason.c_str());
            for (int i = 0; i < Music::kSlots; ++i) {
                Music::Slot& slot = music->slots[size_t(i)];
                if (playing(slot.voice)) music->clearSlot(i);
                slot.name.clear();
                slot.pendingName.clear();
                slot.pendingPlay = false;
                slot.fadeIn = 0;
                slot.fadeTime = 0;
                slot.fadingOut = slot.fadeIsOut = slot.fadedOut = false;
                slot.playing = false;
            }
            music->mastersTimer = 0;
        }
    }
    if (owners_.gameSound) owners_.gameSound->reset();
    size_t left = 0;
    {
        std::lock_guard<std::mutex> lock(owners_.mixer->mutex);
        for (audio::Mixer::Voice& v : owners_.mixer->voices) {
            if (v.world && !v.finished) {
                v.gain = v.targetGain = v.gainStep = 0.0f;
                v.stopWhenFaded = true;
                v.finished = true;
            }
            if (!v.finished) ++left;
        }
    }
    std::fprintf(stderr, "qz-game: tick %llu audio reset (%s): %zu voices left\n", tick(), reason.c_str(), left);
}

void AudioHandOver::resumeSavedMusic(const std::string& reason) {
    if (owners_.musicTick) *owners_.musicTick = tick();
    if (!owners_.world) return;
    const script::GameState& saved = owners_.world->script().gameState();
    if (owners_.music)
        for (int i = 0; i < int(saved.musicSlots.size()); ++i) {
            const script::MusicSlot& slot = saved.musicSlots[size_t(i)];
            if (slot.track.empty()) continue;
            std::fprintf(stderr, "qz-game: tick %llu music slot %d %s (%s, saved request)\n", tick(), i,
                         slot.track.c_str(), reason.c_str());
            owners_.music->request(i, slot.track, 0, slot.playing ? 60 : 0, slot.playing);
        }
    if (owners_.gameSound && !saved.reverbUnit.empty()) {
        owners_.gameSound->syncUnits(*owners_.world);
        owners_.gameSound->setUnitGeneration(owners_.world->units().generation());
        owners_.gameSound->applyReverb(*owners_.world, saved.reverbUnit, saved.reverbLocation);
    }
}

} // namespace qz::app
