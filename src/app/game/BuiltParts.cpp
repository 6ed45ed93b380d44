#include "app/game/BuiltParts.h"

#include "app/cine/CinematicHook.h"
#include "app/cine/CinematicPlayer.h"
#include "app/game/AudioHandOver.h"
#include "app/game/GameProgram.h"
#include "cine/movie/MenuMovie.h"
#include "cine/movie/PlayMovie.h"
#include "game/world/combat/PlayerCombatStep.h"
#include "sdl/SdlSession.h"

#include <limits>
#include <memory>

namespace qz::app {
namespace {

void installCinematics(GameProgram& program) {
    program.seams.cinematics.playCinematic = [](const std::string& name, CinematicView& view) {
        return playCinematic(name, view);
    };
    CinematicHookCalls calls;
    calls.play = [](const std::string& name, CinematicView& view) { return playCinematic(name, view); };
    calls.stopGame = [&program] { program.loop.running = false; };
    calls.running = [&program] { return program.loop.running; };
    calls.chapter = [&program] { return program.world ? program.world->chapter : 0; };
    calls.finishChapter = [&program](uint32_t bits) { program.updateProfile(int32_t(bits), false); };
    calls.showLoadingScreen = [&program](int chapter) { program.showLoadingScreen(chapter); };
    calls.markSceneStale = [&program] {
        program.scene.state.streamed.worldStamps.fill(std::numeric_limits<uint64_t>::max());
    };
    auto hook = std::make_shared<CinematicHook>(std::move(calls), program.options.noCinematics);
    program.seams.cinematics.launchCinematic = [hook](const std::string& name, bool endsChapter,
                                                      const std::function<CinematicView()>& makeView) {
        (*hook)(name, endsChapter, makeView);
    };
}

AudioOwners audioOwners(GameProgram& program) {
    AudioOwners owners;
    owners.mixer = program.sound.mixer.get();
    owners.music = program.sound.music.get();
    owners.gameSound = program.sound.gameSound.get();
    owners.world = program.world.get();
    owners.archives = program.archives.get();
    owners.musicTick = &program.sound.musicTick;
    owners.audio = program.sound.active;
    owners.menuMovie = &program.front.menuMovie;
    owners.worldSoundHeld = &program.tickState.worldSoundHeld;
    owners.playMovie = [&program](const std::string& file) { program.seams.cinematics.playMovie(file); };
    owners.atMainMenu = [&program] { return program.front.inFrontEnd(); };
    owners.now = [] { return sdl::ticksNs(); };
    return owners;
}

void installAudioHandOver(GameProgram& program) {
    auto handOver = std::make_shared<AudioHandOver>();
    CinematicSeams& seams = program.seams.cinematics;
    seams.setTitleMusic = [&program, handOver](bool on, const std::string& reason) {
        handOver->setOwners(audioOwners(program));
        handOver->setTitleMusic(on, reason);
    };
    seams.resetAudio = [&program, handOver](const std::string& reason) {
        handOver->setOwners(audioOwners(program));
        handOver->resetAudio(reason);
    };
    seams.resumeSavedMusic = [&program, handOver](const std::string& reason) {
        handOver->setOwners(audioOwners(program));
        handOver->resumeSavedMusic(reason);
    };
    seams.playMovieFromMenu = [&program, handOver](const std::string& file) {
        handOver->setOwners(audioOwners(program));
        handOver->playMovieFromMenu(file);
    };
    program.seams.menus.startMenuMovie = [&program] {
        startMenuMovie(program.front.menuMovie, program.options.gameDir, program.options.noMovies, sdl::ticksNs());
    };
}

} // namespace

void installBuiltParts(GameProgram& program) {
    program.seams.cinematics.playMovie = [&program](const std::string& file) {
        const MovieContext context{.options = &program.options,
                                   .ui = program.ui ? &*program.ui : nullptr,
                                   .archives = program.archives.get(),
                                   .language = program.start.language};
        playMovie(context, file.c_str());
    };
    installCinematics(program);
    installAudioHandOver(program);
}

} // namespace qz::app
