// The game program's movies and cinematics and the sound handed over around
// them: the hand-over steps with the program's sound owners, the movie
// player with the program's movie context, the main menu's background
// movie and the world's cinematic hook.

#include "app/game/GameProgram.h"

#include "app/cine/CinematicPlayer.h"
#include "cine/movie/MenuMovie.h"
#include "cine/movie/PlayMovie.h"
#include "sdl/SdlSession.h"

#include <limits>

namespace qz::app {

AudioOwners GameProgram::audioOwners() {
    AudioOwners owners;
    owners.mixer = sound.mixer.get();
    owners.music = sound.music.get();
    owners.gameSound = sound.gameSound.get();
    owners.world = world.get();
    owners.archives = archives.get();
    owners.musicTick = &sound.musicTick;
    owners.audio = sound.active;
    owners.menuMovie = &front.menuMovie;
    owners.worldSoundHeld = &tickState.worldSoundHeld;
    owners.playMovie = [this](const std::string& file) { playMovie(file); };
    owners.atMainMenu = [this] { return front.inFrontEnd(); };
    owners.now = [] { return sdl::ticksNs(); };
    return owners;
}

void GameProgram::setTitleMusic(bool on, const std::string& reason) {
    sound.handOver.setOwners(audioOwners());
    sound.handOver.setTitleMusic(on, reason);
}

void GameProgram::resetAudio(const std::string& reason) {
    sound.handOver.setOwners(audioOwners());
    sound.handOver.resetAudio(reason);
}

void GameProgram::resumeSavedMusic(const std::string& reason) {
    sound.handOver.setOwners(audioOwners());
    sound.handOver.resumeSavedMusic(reason);
}

void GameProgram::playMovie(const std::string& file) {
    const MovieContext context{.options = &options,
                               .ui = ui ? &*ui : nullptr,
                               .archives = archives.get(),
                               .language = start.language};
    qz::app::playMovie(context, file.c_str());
}

void GameProgram::playMovieFromMenu(const std::string& file) {
    sound.handOver.setOwners(audioOwners());
    sound.handOver.playMovieFromMenu(file);
}

void GameProgram::startMenuMovie() {
    qz::app::startMenuMovie(front.menuMovie, options.gameDir, options.noMovies, sdl::ticksNs());
}

void GameProgram::launchCinematic(const std::string& name, bool endsChapter) {
    if (!cinematicHook) {
        CinematicHookCalls calls;
        calls.play = [](const std::string& cinematic, CinematicView& view) { return playCinematic(cinematic, view); };
        calls.stopGame = [this] { loop.running = false; };
        calls.running = [this] { return loop.running; };
        calls.chapter = [this] { return world ? world->progress().chapter() : 0; };
        calls.finishChapter = [this](uint32_t bits) { updateProfile(int32_t(bits), false); };
        calls.showLoadingScreen = [this](int chapter) { showLoadingScreen(chapter); };
        calls.markSceneStale = [this] {
            scene.state.streamed.worldStamps.fill(std::numeric_limits<uint64_t>::max());
        };
        cinematicHook.emplace(std::move(calls), options.noCinematics);
    }
    (*cinematicHook)(name, endsChapter, [this] { return cinematicView(); });
}

} // namespace qz::app
