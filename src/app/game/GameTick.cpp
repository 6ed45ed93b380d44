// One tick of the frame loop: the input source's actions, the world sound
// hold, the audio capture, then the front-end tick (a menu screen shows) or
// the game tick with its commands (pause, PDA, quick save and load, hints,
// "--die", autosave, movie requests) and the per-tick consumers of what the
// world produced.

#include "app/game/GameProgram.h"

#include "app/digest/StateDigest.h"
#include "app/front/HelpHints.h"
#include "app/front/HudUpdate.h"
#include "app/settings/InputHandler.h"
#include "game/world/bikes/RiddenBike.h"
#include "game/world/unit/Chapters.h"
#include "input/LiveInput.h"
#include "input/InputRecording.h"
#include "script/Object.h"
#include "save/SlotListing.h"
#include "save/SaveSlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace qz::app {
namespace {

constexpr uint8_t kMainMenu = 1;
constexpr uint8_t kPauseMenu = 2;
constexpr uint8_t kPdaScreen = 9;
constexpr double kPickupNoticeSeconds = 3.0;

bool pressed(bool now, bool before) { return now && !before; }

/// The number of the mixer's voices still playing.
size_t liveVoices(audio::Mixer& mixer) {
    const std::lock_guard lock(mixer.mutex);
    size_t n = 0;
    for (const audio::Mixer::Voice& v : mixer.voices) n += v.finished ? 0 : 1;
    return n;
}

/// The weather camera of the tick: eye, target, up and field of view of
/// the world camera or of "--camera".
render::Camera weatherCamera(const game::World& world, const Options& options) {
    const game::CameraPose& pose = world.cameras().camera();
    glm::vec3 eye = pose.position, target = pose.target, up = pose.up;
    float fov = pose.fov;
    if (options.camera) {
        const std::array<float, 11>& c = *options.camera;
        eye = {c[0], c[1], c[2]};
        target = {c[3], c[4], c[5]};
        up = {c[6], c[7], c[8]};
        if (c[9] > 0.0f) fov = c[9];
    }
    render::Camera camera;
    camera.position = eye;
    const glm::vec3 d = target - eye;
    const float length2 = d.x * d.x + d.y * d.y + d.z * d.z;
    if (length2 >= 1e-6f) {
        const glm::vec3 n = d / std::sqrt(length2);
        camera.yaw = std::atan2(n.y, n.x);
        camera.pitch = std::asin(std::clamp(n.z, -1.0f, 1.0f));
    }
    camera.fovDeg = fov > 0.0f ? fov : world.cameras().baseFov();
    camera.zNear = 1.0f;
    camera.zFar = 100000.0f;
    camera.up = up;
    return camera;
}

} // namespace

std::vector<save::SlotInfo> menuSlots(const std::function<std::vector<save::SlotInfo>()>& list) {
    try {
        return list();
    } catch (const std::filesystem::filesystem_error& e) {
        std::fprintf(stderr, "qz-game: save slots: %s\n", e.what());
        return {};
    }
}

game::Actions GameProgram::tickActions() {
    if (sources.selfTest) {
        game::Actions a = sources.selfTest->stepActions(*world);
        a.save = a.load = a.pause = a.pda = false;
        return a;
    }
    if (sources.scriptCursor) return sources.scriptCursor->at(input.tick);
    if (sources.autopilot) return sources.autopilot->tick(input.tick, *world);
    return liveActions(options.compiledBindings, input.state);
}

void GameProgram::runTick() {
    if (sources.replaying) {
        InputContext context = inputContext();
        feedRecordedEvents(sources.replayEvents, sources.replayNext, input.tick,
                           [&context](const InputEvent& e) { handleInputEvent(context, e); });
    }
    try {
        input.actions = tickActions();
    } catch (const std::exception& e) {
        // A step's fixture or script that cannot be applied: the scenario is
        // malformed, and the run ends without a verdict.
        std::fprintf(stderr, "qz-game: %s\n", e.what());
        loop.exitCode = 2;
        loop.running = false;
        loop.selfTestDone = true;
        return;
    }
    if (sources.selfTest) input.mouseLook = glm::vec2(0.0f);
    ++input.tick;
    holdWorldSound();
    if (!options.musicWav.empty() && sound.active) {
        const size_t frames = sound.mixer->sampleRate / 60;
        const size_t at = sound.capture.size();
        sound.capture.resize(at + 2 * frames);
        sound.mixer->mix(sound.capture.data() + at, frames);
    }
    // Nothing the tick throws (game data damaged past what its readers
    // leave out with a warning) escapes the loop: the run ends with the
    // reason and exit code 1.
    try {
        if (front.menuShown())
            frontEndTick();
        else
            gameTick();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: tick %llu failed: %s\n", static_cast<unsigned long long>(input.tick), e.what());
        loop.exitCode = 1;
        loop.running = false;
    }
}

void GameProgram::holdWorldSound() {
    if (!sound.active) return;
    const bool held = front.menuShown() && !front.inFrontEnd();
    if (held == tickState.worldSoundHeld) return;
    tickState.worldSoundHeld = held;
    {
        const std::lock_guard lock(sound.mixer->mutex);
        sound.mixer->holdWorld = held;
    }
    tickState.eventLog.worldSound(world->ticks(), held, liveVoices(*sound.mixer), stderrLines());
}

void GameProgram::frontEndTick() {
    if (sources.script)
        if (const std::optional<int> in = scriptMenuInput(input.actions, input.previous))
            runMenuAction(*in);
    tickMapScreen(front.mapView, front.menu.top(), front.lastTop, world->player().current, input.actions, input.state);
    front.lastTop = front.menu.top();
    input.previous = input.actions;
    input.menuTicked = true;
    if (sources.selfTest) sources.selfTest->pausedTick();
    input.mouseLook = glm::vec2(0.0f);
}

void GameProgram::openPauseMenu() {
    front.menu.slots_ = menuSlots();
    front.menu.push(kPauseMenu);
    std::fprintf(stderr, "qz-game: tick %llu pause menu\n", static_cast<unsigned long long>(world->ticks()));
    input.previous = input.actions;
}

void GameProgram::openPda() {
    refreshPda();
    // Journal entries unlocked by the chapter reached (all of them in the
    // treasure hunt).
    static constexpr std::array<int32_t, 8> kJournalCounts{0, 7, 14, 20, 31, 38, 39, 45};
    front.menu.treasureHunt_ = world->progress().treasureHunt();
    front.menu.journalCount_ =
        kJournalCounts[world->progress().treasureHunt() ? 7 : size_t(std::clamp(world->progress().chapter(), 0, 7))];
    front.menu.push(kPdaScreen);
    std::fprintf(stderr, "qz-game: tick %llu pda\n", static_cast<unsigned long long>(world->ticks()));
    input.previous = input.actions;
}

void GameProgram::quickLoad() {
    setTitleMusic(false, "game starts");
    resetAudio("quick load");
    if (save::loadFromSlot(*world, "quick") && sound.active) resumeSavedMusic("quick load");
    tickState.lastChapter = world->progress().chapter();
    tickState.eventLog.chapter = tickState.lastChapter;
}

void GameProgram::gameTick() {
    game::World& w = *world;
    // What is down as play resumes was pressed for the menu (or held through
    // it): the game sees it only once it has been released.
    if (input.menuTicked) input.heldOver.latch(input.actions);
    input.menuTicked = false;
    input.heldOver.filter(input.actions);
    if (pressed(input.actions.pause, input.previous.pause)) return openPauseMenu();
    if (pressed(input.actions.pda, input.previous.pda)) return openPda();
    applyMouseLook(input.actions, options.compiledBindings, input.mouseLook);
    if (pressed(input.actions.save, input.previous.save)) save::saveToSlot(w, "quick");
    if (sound.gameSound) {
        if (pressed(input.actions.hint, input.previous.hint)) playHelpHint(*sound.gameSound, w, 0);
        if (pressed(input.actions.answer, input.previous.answer)) playHelpHint(*sound.gameSound, w, 1);
    }
    if (pressed(input.actions.load, input.previous.load)) quickLoad();
    input.previous = input.actions;
    if (tickState.dieAt >= 0 && w.ticks() == uint64_t(tickState.dieAt)) {
        w.killPlayer();
        save::logPlayerState("killed (--die)", w);
    }

    const bool sampled = loop.sampleEveryTick || (options.frames != 0 && loop.frameState.frameIndex - 1 > 30);
    if (sampled && loop.tickTimesMs.empty()) w.stepTimes().reset();
    const uint64_t t0 = sdl::ticksNs();
    const size_t generation = w.units().generation();
    const int restores = w.progress().restoreCount();
    w.tick(input.actions);
    if (w.progress().restoreCount() != restores) {
        resetAudio("respawn");
        if (sound.active) resumeSavedMusic("respawn");
    }
    if (sources.selfTest) sources.selfTest->tick(w);
    if (sampled) loop.tickTimesMs.push_back(double(sdl::ticksNs() - t0) * 1e-6);
    if (w.units().generation() != generation)
        std::fprintf(stderr, "qz-game: tick %llu stream world %.2f ms\n", static_cast<unsigned long long>(w.ticks()),
                     double(sdl::ticksNs() - t0) * 1e-6);
    autosaveCheck();
    worldMovies();

    const LineSink out = stderrLines();
    if (const std::optional<ExplosionRecord> blast = tickState.eventLog.afterCombat(w, out)) {
        loop.frameState.explosion = blast->at;
        loop.frameState.explosionTick = blast->tick;
    }
    scene.effects.events(w);
    const glm::vec3 listener = options.camera
                                   ? glm::vec3((*options.camera)[0], (*options.camera)[1], (*options.camera)[2])
                                   : w.cameras().camera().position;
    scene.effects.runtime_.tick(listener);
    // The weather's flag reaches the scripts when the step reports it.
    if (const uint16_t weather = scene.effects.weatherTick(w, weatherCamera(w, options)); weather >> 8)
        w.script().reportPrecipitation(uint8_t(weather & 0xFF));
    tickState.eventLog.motorcycle(w, game::bikeState(w.bikes()), out);
    tickState.eventLog.scriptEvents(w, out);
    tickState.eventLog.popups(
        w.ticks(), takeHudPopups(w), w.switches().trainingText(),
        [this](int id) { return text ? std::string(text->get(id)) : std::string(); },
        [this](const std::string& shown, double seconds) { showPopup(front.hud, shown, seconds); }, out);
    tickState.eventLog.enemies(w, out);
    tickState.eventLog.enemyShots(w, out);
    for (const game::ai::Shot& shot : w.enemies().shots)
        loop.frameState.recentShots.push_back({shot.from, shot.to, shot.hitTarget, w.ticks()});
    tickState.eventLog.pickups(
        w, out, [this](const game::UnitData::Reward& r) { return pickupText(r, *world, text ? &*text : nullptr); },
        [this](const game::UnitData::Reward& r, const std::string& shown) {
            showPickupNotice(front.hud, shown, kPickupNoticeSeconds);
            scene.effects.startPickupEffect(r.uid);
        });
    const std::string title = chapterTitle(w.progress().chapter());
    chapterTitleCard(title);
    const bool unitChanged = tickState.eventLog.chapterAndUnit(w, title, out);
    sound.musicTick = w.ticks();
    const std::vector<MusicRequest> requests = takeMusicRequests(w);
    tickState.eventLog.music(
        w, requests, unitChanged, sound.music.get(), [this](int uid) { return scriptName(uid); }, out);
    if (sound.active && sound.music)
        sound.music->tick(w.script().gameState().gameValues.data());
    if (sound.gameSound) sound.gameSound->tick(w);
    hudTick(front.hud, w);
}

void GameProgram::chapterTitleCard(const std::string& title) {
    const int32_t now = world->progress().chapter();
    if (now != tickState.lastChapter && tickState.lastChapter != -2)
        showChapterTitle(front.hud, title,
                         tickState.lastChapter == 0 && now == 1 && text ? std::string(text->get(1307)) : std::string());
    tickState.lastChapter = now;
}

std::string GameProgram::chapterTitle(int chapter) const {
    if (!text || chapter < 0 || size_t(chapter) >= game::kChapterStarts.size()) return {};
    return std::string(text->get(game::kChapterStarts[size_t(chapter)].titleIndex));
}

std::string GameProgram::scriptName(int uid) const {
    const script::Object* object = world->script().findObject(uid);
    return object ? object->name : std::string("unit");
}

InputContext GameProgram::inputContext() {
    return InputContext{sources.recorder.get(),
                        input.tick,
                        input.state,
                        front.menu,
                        [this](uint32_t id) { return input.gamepads.name(id); },
                        text,
                        front.labelGamepad,
                        front.buttonLabels,
                        front.overlayVisible,
                        front.waterDebug,
                        options,
                        input.mouseLook,
                        [this] { applySettings(); },
                        [this](int in) { runMenuAction(in); },
                        [] { return menuSlots(); },
                        world->ticks(),
                        std::cerr};
}

void GameProgram::autosaveCheck() {
    if (!tickState.autosaveEnabled || !tickState.autosaveKey || front.inFrontEnd()) return;
    const game::World& w = *world;
    AutosaveKey now{w.progress().chapter(), false, {}, 0, w.progress().autosaveCount()};
    if (w.progress().restart()) {
        now.checkpoint = true;
        now.checkpointName = w.progress().restart()->unit;
        now.checkpointNumber = w.progress().restart()->intro;
    }
    const AutosaveKey& ref = *tickState.autosaveKey;
    const bool same = now.chapter == ref.chapter && now.requests == ref.requests &&
                      now.checkpoint == ref.checkpoint && now.checkpointNumber == ref.checkpointNumber &&
                      (!now.checkpoint || now.checkpointName == ref.checkpointName);
    if (same) return;
    save::saveToSlot(*world, "autosave");
    tickState.autosaveKey = now;
}

void GameProgram::worldMovies() {
    const std::vector<std::string> movies = takeMovieRequests(*world);
    if (movies.empty()) return;
    const std::string& name = movies.front();
    if (name == "credits") updateProfile(0x180, true);
    if (!options.noMovies) playMovieFromMenu(name + ".bik");
    returnToMainMenu();
}

void GameProgram::returnToMainMenu() {
    resetAudio("quit to menu");
    front.menu.clear();
    front.menu.slots_ = menuSlots();
    front.menu.push(kMainMenu);
    startMenuMovie();
    setTitleMusic(true, "main menu");
    std::fprintf(stderr, "qz-game: tick %llu menu action 7\n", static_cast<unsigned long long>(world->ticks()));
}

} // namespace qz::app
