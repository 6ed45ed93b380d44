#pragma once

// The game program's calls into the cinematics, the movies and the music
// hand-over around them, which are not all built yet. Each does nothing
// (and returns a value-initialised result) until its part replaces it with
// the real function of the same name; installBuiltParts fills the ones that
// are built.

#include "app/cine/CinematicPlayer.h"
#include "app/frame/CinematicView.h"
#include "game/world/seams/SeamCall.h"
#include "render/RenderCommon.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qz::game {
class World;
}

namespace qz::app {

/// Music hand-over, cinematics and movies.
struct CinematicSeams {
    /// Switches the title music on or off, with the reason for the log.
    game::SeamCall<void(bool on, const std::string& reason)> setTitleMusic;
    /// Stops every game sound and music for `reason`.
    game::SeamCall<void(const std::string& reason)> resetAudio;
    /// Resumes the music a loaded save or snapshot names.
    game::SeamCall<void(const std::string& reason)> resumeSavedMusic;
    /// Plays a movie file ("intro.bik") to its end.
    game::SeamCall<void(const std::string& file)> playMovie;
    /// Plays a movie from the menus or for the world ("explode.bik"), with
    /// the menu sound handed over around it.
    game::SeamCall<void(const std::string& file)> playMovieFromMenu;
    /// Plays one in-game cinematic in its own loop, drawn with `view`: how it
    /// ended, with the last frame when the view's frame limit ended it.
    game::SeamCall<CinematicResult(const std::string& name, CinematicView& view)> playCinematic;
    /// What the effects view holds for a cinematic's look: the look's draw
    /// distance, the current unit's under-water look, the effects frame
    /// lists of one frame and the tie of the effects view to the world.
    game::SeamCall<CinematicLookInputs()> cinematicLook;
    /// The world's cinematic hook: plays a named cinematic once (or reports
    /// it not shown with "--no-cinematics"), drawing with the record that
    /// `makeView` builds once it has decided to play.
    game::SeamCall<void(const std::string& name, bool chapterChange,
                        const std::function<CinematicView()>& makeView)>
        launchCinematic;
    /// The movie names the world's scripts asked for this tick, taken out of
    /// the world.
    game::SeamCall<std::vector<std::string>(game::World& world)> takeMovieRequests;
};

} // namespace qz::app
