#pragma once

// The world's cinematic hook: plays each named cinematic at most once a
// run, keeps the chapter bookkeeping around it and has the game's scene
// uploaded again afterwards.

#include "app/cine/CinematicPlayer.h"

#include <functional>
#include <set>
#include <string>

namespace qz::app {

/// What the hook reaches of the game program.
struct CinematicHookCalls {
    std::function<CinematicResult(const std::string& name, CinematicView& view)> play;
    std::function<void()> stopGame;            ///< clears the game's running flag
    std::function<bool()> running;             ///< the game still runs
    std::function<int()> chapter;              ///< the world's current chapter number
    std::function<void(uint32_t chapterBits)> finishChapter; ///< marks chapters finished in the profile
    std::function<void(int chapter)> showLoadingScreen;
    std::function<void()> markSceneStale;      ///< the next frame uploads the world's scene again
};

/// The hook with its set of shown names (empty at the start of a run and
/// never cleared).
class CinematicHook {
public:
    CinematicHook(CinematicHookCalls calls, bool noCinematics);

    /// Plays `name` the first time it is asked for (or reports it not shown
    /// with "--no-cinematics"), then finishes the chapter when `endsChapter`
    /// and marks the game's scene stale; a name seen before does nothing.
    /// Never throws for a failed cinematic: it prints one line. `makeView`
    /// builds the view of the game's current state once it is to play.
    void operator()(const std::string& name, bool endsChapter, const std::function<CinematicView()>& makeView);

    const std::set<std::string>& shown() const { return shown_; }

private:
    CinematicHookCalls calls_;
    bool noCinematics_ = false;
    std::set<std::string> shown_;
};

} // namespace qz::app
