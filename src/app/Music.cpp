#include "app/Music.h"

#include "app/MusicLoader.h"
#include "audio/Mixer.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <strings.h>

namespace qz::app {
namespace {

constexpr float kTick = 1.0f / 60.0f;

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool playable(const std::optional<audio::LoadedMusic>& music) {
    return music && music->pcm && music->pcm->channels >= 1 && music->pcm->samples.size() >= music->pcm->channels;
}

} // namespace

Music::~Music() {
    if (!mixer) return;
    for (const Slot& s : slots)
        if (s.voice != 0) mixer->stopImmediately(s.voice);
}

void Music::attach(audio::Mixer& m, const vrx::BigfileSet& archives, Log logLine) {
    mixer = &m;
    load = [&archives](const std::string& name) {
        return loadMusic(archives, name, [](const std::string& line) { std::fputs(line.c_str(), stderr); });
    };
    log = std::move(logLine);
}

void Music::say(const char* format, ...) const {
    if (!log) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log(text);
}

void Music::clearSlot(int index) {
    Slot& s = slots[size_t(index)];
    if (mixer && s.voice != 0) mixer->stopImmediately(s.voice);
    s.voice = 0;
    s.voiceActive = false;
    s.loaded = false;
    s.sequencer.reset();
    s.pcm.reset();
    s.mus.reset();
    s.name.clear();
    s.fadeTarget = 0;
    s.gain = 0;
    s.fadeIsOut = s.fadedOut = false;
    s.section = -2;
    s.playing = s.fadingOut = s.staysLoaded = false;
}

void Music::startSlot(int index, int fadeIn) {
    Slot& s = slots[size_t(index)];
    if (mixer && s.voice != 0) mixer->stopImmediately(s.voice);
    // A script without sequences plays as a piece without a script.
    if (s.mus && !s.mus->sequences.empty()) s.sequencer = std::make_unique<audio::MusSequencer>(*s.mus);
    s.voiceActive = true;
    s.section = -2;
    s.gain = 0;
    s.fadeIsOut = s.fadedOut = false;
    float startGain;
    if (fadeIn > 0) {
        s.fadeTarget = 1;
        s.fadeTime = float(fadeIn) / 30.0f;
        startGain = 0;
    } else {
        s.gain = 1;
        s.fadeTime = 0;
        startGain = 1;
    }
    std::vector<float> stems = s.sequencer ? s.sequencer->stemGains() : std::vector<float>{};
    s.voice = mixer ? mixer->playMusic(s.pcm, std::move(stems), startGain) : 0;
}

void Music::beginFadeOut(Slot& s, int fadeOut) {
    s.fadeIsOut = s.fadingOut = true;
    s.staysLoaded = false;
    s.fadeTarget = 0;
    s.fadeTime = float(fadeOut) / 30.0f;
}

void Music::loadInto(int index, bool play) {
    Slot& s = slots[size_t(index)];
    std::optional<audio::LoadedMusic> music;
    if (load) music = load(s.name);
    if (!playable(music)) {
        say("music slot %d: cannot load '%s'", index, s.name.c_str());
        return;
    }
    s.pcm = music->pcm;
    s.mus = music->mus;
    s.loaded = true;
    s.voiceActive = false;
    if (play) {
        startSlot(index, s.fadeIn);
        char suffix[64] = " (at once)";
        if (s.fadeIn != 0) std::snprintf(suffix, sizeof suffix, " (fade in %.2f s)", double(s.fadeIn) / 30.0);
        say("music slot %d %s %s%s", index, "plays", s.name.c_str(), suffix);
    } else {
        say("music slot %d %s %s%s", index, "loads", s.name.c_str(), "");
    }
}

void Music::requestOther(int index, std::string_view name, int fadeOut, int fadeIn, bool play) {
    Slot& s = slots[size_t(index)];
    s.pendingName = std::string(name);
    s.pendingPlay = play;
    s.fadeIn = fadeIn;
    if (s.loaded) {
        if (fadeOut > 0 && s.playing) {
            beginFadeOut(s, fadeOut);
            say("music slot %d %s fades out (%.2f s), then %s", index, s.name.c_str(), double(fadeOut) / 30.0,
                s.pendingName.c_str());
            return;
        }
        say("music slot %d %s stops", index, s.name.c_str());
        clearSlot(index);
    }
    s.name = std::move(s.pendingName);
    s.pendingName.clear();
    s.pendingPlay = false;
    s.playing = play;
    loadInto(index, play);
}

void Music::requestSame(int index, int fadeIn, bool play) {
    Slot& s = slots[size_t(index)];
    if (s.fadingOut) {
        if (!play) {
            s.staysLoaded = true;
            return;
        }
        if (fadeIn > 0) {
            s.fadeTarget = 1;
            s.fadeTime = float(fadeIn) / 30.0f;
        } else {
            s.gain = 1;
            s.fadeTime = 0;
        }
        s.fadingOut = s.staysLoaded = s.fadeIsOut = false;
        s.pendingName.clear();
        s.pendingPlay = false;
        say("music slot %d %s fades back in (%.2f s)", index, s.name.c_str(), double(fadeIn) / 30.0);
    } else if (!play) {
        return;
    }
    if (s.loaded && !s.playing) {
        s.fadeIn = fadeIn;
        s.playing = true;
        startSlot(index, fadeIn);
        say("music slot %d plays %s (fade in %.2f s)", index, s.name.c_str(), double(fadeIn) / 30.0);
    }
}

void Music::requestStop(int index, int fadeOut) {
    Slot& s = slots[size_t(index)];
    if (s.loaded) {
        if (fadeOut > 0 && s.playing) {
            if (!s.fadingOut) {
                beginFadeOut(s, fadeOut);
                say("music slot %d %s fades out (%.2f s)", index, s.name.c_str(), double(fadeOut) / 30.0);
            }
        } else {
            say("music slot %d %s stops", index, s.name.c_str());
            clearSlot(index);
        }
    }
    s.pendingName.clear();
    s.pendingPlay = false;
}

void Music::request(int index, std::string_view name, int fadeOut, int fadeIn, bool play) {
    if (index < 0 || index >= kSlots) return;
    if (name.empty())
        requestStop(index, fadeOut);
    else if (!sameName(name, slots[size_t(index)].name))
        requestOther(index, name, fadeOut, fadeIn, play);
    else
        requestSame(index, fadeIn, play);
}

void Music::endOfFade(int index) {
    Slot& s = slots[size_t(index)];
    if (s.staysLoaded) {
        // Back to loaded: the fade-out is over too, or the slot would count as
        // fading out for good and never start a queued request.
        s.staysLoaded = s.playing = s.fadedOut = false;
        s.fadingOut = s.fadeIsOut = false;
        if (mixer && s.voice != 0) mixer->stopImmediately(s.voice);
        s.voiceActive = false;
        s.voice = 0;
        say("music slot %d %s faded out, stays loaded", index, s.name.c_str());
    } else {
        say("music slot %d %s faded out", index, s.name.c_str());
        clearSlot(index);
    }
}

bool Music::stepFade(Slot& s) {
    if (!(std::fabs(s.fadeTime) > 0.01f)) return false;
    if (s.fadeTime <= kTick) {
        s.gain = s.fadeTarget;
        s.fadeTime = 0;
        if (s.fadeIsOut) s.fadedOut = true;
    } else {
        s.gain += (s.fadeTarget - s.gain) / s.fadeTime * kTick;
        s.fadeTime -= kTick;
        if (s.fadeIsOut && s.fadeTime < 0.01f) s.fadedOut = true;
    }
    return true;
}

void Music::driveVoice(int index, uint8_t* vars) {
    Slot& s = slots[size_t(index)];
    const std::optional<double> t = mixer ? mixer->voiceTime(s.voice) : std::nullopt;
    if (!t) {
        s.fadedOut = true;
        s.voiceActive = false;
        s.voice = 0;
        return;
    }
    std::vector<float> stems;
    if (audio::MusSequencer* seq = s.sequencer.get()) {
        const auto ms = uint64_t(std::floor(std::max(*t, 0.0) * 1000.0 + 1e-6));
        float dt = 0;
        if (ms >= seq->lastMs) {
            dt = float(double(ms - seq->lastMs) * 0.001);
            seq->lastMs = ms;
        }
        seq->advance(seq->lastMs, vars, dt);
        stems = seq->stemGains();
        if (seq->section != s.section) {
            s.section = seq->section;
            std::string gains;
            char one[32];
            for (float g : stems) {
                std::snprintf(one, sizeof one, " %.3f", double(g));
                gains += one;
            }
            say("music slot %d %s beat %.2f: section L%d (vars 7B=%u 7C=%u 7D=%u 0D=%u), stem gains%s", index,
                s.name.c_str(), double(seq->tick) / double(seq->sequence->ppqn()), s.section, vars[0x7B], vars[0x7C],
                vars[0x7D], vars[0x0D], gains.c_str());
        }
    }
    std::lock_guard lock(mixer->mutex);
    for (audio::Mixer::Voice& v : mixer->voices) {
        if (v.id != uint32_t(s.voice) || v.finished) continue;
        v.stopWhenFaded = false;
        v.targetGain = s.gain;
        if (s.gain != v.gain) {
            v.gainStep = (s.gain - v.gain) / (float(mixer->sampleRate) / 60.0f);
        } else {
            v.gain = s.gain;
            v.gainStep = 0;
        }
        v.stemGains = std::move(stems);
        break;
    }
}

void Music::reportMasters(bool fading) {
    if (!fading) {
        mastersTimer = 0;
        return;
    }
    mastersTimer += kTick;
    if (mastersTimer < 0.4999f) return;
    mastersTimer = 0;
    std::string line = "music masters:";
    char one[160];
    for (int i = 0; i < kSlots; ++i) {
        const Slot& s = slots[size_t(i)];
        if (!s.loaded || !s.voiceActive) continue;
        const bool running = std::fabs(s.fadeTime) > 0.01f;
        const char* dir = !running ? "" : s.fadeTarget > s.gain ? " (in)" : s.fadeTarget < s.gain ? " (out)" : "";
        std::snprintf(one, sizeof one, " slot %d %s %.3f%s", i, s.name.c_str(), double(s.gain), dir);
        line += one;
    }
    if (log) log(line);
}

void Music::tick(uint8_t* vars) {
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = slots[size_t(i)];
        if (!s.loaded) {
            s.name.clear();
        } else if (s.fadedOut) {
            endOfFade(i);
            continue;
        } else if (s.fadingOut) {
            continue;
        }
        if (!s.pendingName.empty() && !sameName(s.pendingName, s.name)) {
            const std::string next = std::move(s.pendingName);
            s.pendingName.clear();
            request(i, next, 0, s.fadeIn, s.pendingPlay);
        }
    }
    bool fading = false;
    for (int i = 0; i < kSlots; ++i) {
        Slot& s = slots[size_t(i)];
        if (!s.loaded) continue;
        fading = stepFade(s) || fading;
        if (s.voiceActive) driveVoice(i, vars);
    }
    reportMasters(fading);
}

} // namespace qz::app
