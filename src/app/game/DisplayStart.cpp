// The game's start-up from the first display device on: the platform
// session, the intro movie, the mixer and the audio device, game sound, the
// renderer and the window, the first upload, the start lines, the front
// end, and either the cinematic mode or the hand-over to the loop.

#include "app/game/GameProgram.h"

#include "app/frame/CollisionView.h"
#include "app/game/RendererSwap.h"
#include "settings/BindingLabels.h"

#include "audio/AudioOutput.h"
#include "base/Angles.h"
#include "app/frame/Screenshot.h"
#include "app/log/EventLog.h"
#include "save/Profile.h"
#include "save/SaveStorage.h"
#include "save/SlotListing.h"
#include "vrx/Drm.h"
#include "vrx/FormatError.h"

#include <cmath>
#include <cstdio>

namespace qz::app {

std::optional<int> GameProgram::startDisplay() {
    const render::DisplayRequest request{"qz-game",      options.renderer,   "Quillmoor", options.width,
                                         options.height, options.fullscreen, options.vsync};
    // The intro movie and the sound start on the session, before the window.
    if (const std::optional<int> code =
            render::startDisplay(request, factory, session, display, [this] { startSound(); }))
        return code;
    rendererKind.store(
        rendererKindOf(display.name, display.renderer->rayTracingStatus(), options.resolvedGraphics.rtMode));
    return std::nullopt;
}

void GameProgram::startSound() {
    if (options.intro) playMovie("intro.bik");
    sound.mixer = std::make_unique<audio::Mixer>();
    if (!options.noAudio) {
        startAudio();
        startGameSound();
    }
}

void GameProgram::startAudio() {
    try {
        const std::string bankPath = "pc-w\\" + world->appearance().outfit() + ".drm";
        if (std::optional<std::vector<uint8_t>> bytes = archives->read(bankPath))
            sound.mixer->loadBank(vrx::parseDrm(std::move(*bytes)));
        const char* word = "to WAV";
        if (!options.musicWav.empty()) {
            sound.active = true;
        } else {
            try {
                audio::startAudioOutput(*sound.mixer);
                sound.active = true;
                word = "on";
            } catch (const std::runtime_error& e) {
                // "SDL audio: <text>": the platform's reason.
                std::string why = e.what();
                if (why.starts_with("SDL audio: ")) why.erase(0, 11);
                std::fprintf(stderr, "qz-game: no audio device (%s)\n", why.c_str());
                word = "off";
            }
        }
        std::fprintf(stderr, "qz-game: audio %s\n", word);
        if (sound.active) {
            sound.music = std::make_unique<Music>();
            sound.music->attach(*sound.mixer, *archives, [this](const std::string& message) {
                std::fprintf(stderr, "qz-game: tick %llu %s\n", static_cast<unsigned long long>(sound.musicTick),
                             message.c_str());
            });
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: audio: %s\n", e.what());
    }
}

void GameProgram::startGameSound() {
    try {
        game::World& w = *world;
        sound.gameSound = std::make_unique<GameSound>(*archives, *sound.mixer);
        GameSound& g = *sound.gameSound;
        g.player().language = start.language;
        g.syncUnits(w);
        g.setUnitGeneration(w.units().generation());
        g.attach(w);
        sound.effectSounds = std::make_unique<EffectSounds>(
            g, [this] { return world ? static_cast<unsigned long long>(world->ticks()) : 0ull; });
        // A reverb zone entered before game sound existed takes effect now.
        const script::GameState& state = w.script().gameState();
        if (!state.reverbUnit.empty()) {
            g.syncUnits(w);
            g.applyReverb(w, state.reverbUnit, state.reverbLocation);
        }
        // The effect hooks forward to game sound from here on: the slot
        // sounds of the objects placed before (the first units' torches and
        // the like) start now.
        scene.effects.replayDeferredSounds();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: sound events: %s\n", e.what());
    }
}

void GameProgram::uploadFirstScene() {
    std::vector<std::string>& warnings = scene.state.loadWarnings;
    for (std::string& w : display.renderer->uploadScene(scene.state.scene)) warnings.push_back(std::move(w));
    scene.state.objects.rebuild(scene.state.scene.meshes);
    scene.state.bends.rebuild(scene.state.scene.meshes);
    for (const std::string& w : warnings) std::fprintf(stderr, "qz-game: warning: %s\n", w.c_str());
    if (options.showCollision) collisionLines(world->units().collision(), loop.frameState.collisionLines);
}

void GameProgram::logStart() {
    const game::World& w = *world;
    const std::string current = w.units().loaded().empty() ? start.unitName : w.units().currentUnit().name;
    const std::string source(spawnSource(options, start.playerIntro));
    std::fprintf(stderr, "qz-game: %s | chapter %d | spawn %s at %.1f %.1f %.1f yaw %.1f\n", current.c_str(),
                 w.progress().chapter(), source.c_str(), w.player().current.position.x, w.player().current.position.y,
                 w.player().current.position.z, w.player().current.yaw * kRadToDeg);
    std::fprintf(stderr, "qz-game: tick %llu in unit %s | loaded:%s\n", static_cast<unsigned long long>(w.ticks()),
                 current.c_str(), logUnitChange(w).c_str());
    tickState.dieAt = dieTick(options.die);
}

void GameProgram::loadGeneralBank() {
    std::optional<std::vector<uint8_t>> bytes = archives->read("pc-w\\generalbank.drm");
    if (!bytes) return;
    // The menus' lists are optional: a damaged bank leaves them absent.
    try {
        front.generalBank = formats::readGeneralBankLists(vrx::parseDrm(std::move(*bytes)));
    } catch (const vrx::FormatError& e) {
        std::fprintf(stderr, "qz-game: general bank lists: %s\n", e.what());
    }
}

void GameProgram::startFrontEnd() {
    world->chapterHook = [this](int chapterNumber) {
        resetAudio("level change to chapter " + std::to_string(chapterNumber));
    };
    if (!options.load.empty() && sound.active) resumeSavedMusic("--load");
    refreshBindingLabels(front.buttonLabels, front.menu.bindingRows_, options, front.labelGamepad, text);
    loop.running = true;

    const save::Profile profile = save::readProfile(save::savesDir());
    world->appearance().chooseOutfit(profile.outfit);
    front.menu.profile_ = profile;
    front.menu.gameFinished_ = profile.finished;
    front.menu.outfit_ = profile.outfit;
    ProfileContext context;
    context.world = world.get();
    context.hud = &front.hud;
    context.text = text ? &*text : nullptr;
    context.dir = [] { return save::savesDir(); };
    context.isUnlocked = [](int32_t condition, const save::Profile& p) { return isUnlocked(condition, p); };
    context.menuCopy = [this](const save::Profile& p) {
        front.menu.profile_ = p;
        front.menu.gameFinished_ = p.finished;
        front.menu.outfit_ = p.outfit;
    };
    front.profile.emplace(std::move(context), profile);
    fillMenu();
    // The settings take effect once here (the volumes on the mixer's buses
    // among them); afterwards every menu input applies them again.
    applySettings();

    if (!start.frontEnd) return;
    front.menu.push(screen::kMainMenu);
    startMenuMovie();
    setTitleMusic(true, "main menu");
}

CinematicView GameProgram::cinematicView() {
    CinematicView view = makeCinematicView(*archives, *world, scene.state, scene.effects, options,
                                           cinematicLook(scene.effects, *world, scene.state.loadWarnings));
    view.renderer = display.renderer.get();
    view.window = display.window.get();
    view.mixer = sound.active ? sound.mixer.get() : nullptr;
    view.hiddenMeshes = view.weaponMeshes;
    view.hiddenMeshes.insert(view.hiddenMeshes.end(), view.grenadeMeshes.begin(), view.grenadeMeshes.end());
    view.musicVolume = float(options.musicVolume) / 10.0f;
    view.sfxVolume = float(options.sfxVolume) / 10.0f;
    view.language = start.language;
    view.ui = ui ? &*ui : nullptr;
    if (options.resolvedGraphics.effects) view.fx = &scene.effects.runtime();
    return view;
}

int GameProgram::runCinematic() {
    try {
        CinematicView view = cinematicView();
        view.frameLimit = options.frames;
        if (options.cineShots > 0 && !options.screenshot.empty()) {
            view.shotCount = options.cineShots;
            view.shotSink = cinematicShotWriter(options);
        }
        const CinematicResult result = playCinematic(options.cine, view);
        if (result.image && !options.screenshot.empty()) {
            if (!writePpm(options.screenshot, *result.image)) return 1;
            std::fprintf(stderr, "qz-game: wrote %s (%dx%d)\n", options.screenshot.string().c_str(),
                         result.image->width, result.image->height);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-game: --cine: %s\n", e.what());
        return 1;
    }
    display.renderer->shutdown();
    return 0;
}

std::optional<int> GameProgram::enterLoop() {
    if (const std::optional<int> code = armTicks()) return code;
    display.window->setRelativeMouse(!start.frontEnd && sources.live());
    front.overlayVisible = !options.noOverlay;
    return std::nullopt;
}

std::optional<int> GameProgram::armTicks() {
    world->cinematicHook = [this](const std::string& name, bool chapterChange) {
        launchCinematic(name, chapterChange);
    };
    if (sources.selfTest) {
        try {
            sources.selfTest->attach(*world);
            sources.selfTest->rendererRequest = [this](const std::string& name) { requestRenderer(name); };
            sources.selfTest->applyScenarioFixtures(*world);
            if (options.selfTestTrace) sources.selfTest->traceUnits(*world);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qz-game: %s\n", e.what());
            return 2;
        }
    }
    tickState.autosaveEnabled = start.frontEnd && !sources.script && !sources.replaying;
    tickState.lastChapter = start.frontEnd ? -2 : options.chapter >= 0 ? -1 : world->progress().chapter();
    tickState.eventLog = GameEventLog(tickState.lastChapter);
    return std::nullopt;
}

} // namespace qz::app
