#include "app/cine/CinematicHook.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace qz::app {

CinematicHook::CinematicHook(CinematicHookCalls calls, bool noCinematics)
    : calls_(std::move(calls)), noCinematics_(noCinematics) {}

void CinematicHook::operator()(const std::string& name, bool endsChapter,
                               const std::function<CinematicView()>& makeView) {
    if (!shown_.insert(name).second) return;
    if (noCinematics_) {
        std::fprintf(stderr, "qz-game: cinematic %s not shown (--no-cinematics)\n", name.c_str());
    } else {
        try {
            CinematicView view = makeView();
            const CinematicResult result = calls_.play(name, view);
            if (result.closed && calls_.stopGame) calls_.stopGame();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "qz-game: cinematic %s: %s\n", name.c_str(), e.what());
        }
    }
    if (endsChapter) {
        const int chapter = calls_.chapter ? calls_.chapter() : 0;
        if (calls_.finishChapter && chapter >= 0 && chapter < 32) calls_.finishChapter(1u << chapter);
        if (calls_.showLoadingScreen && (!calls_.running || calls_.running())) calls_.showLoadingScreen(chapter + 1);
    }
    if (calls_.markSceneStale) calls_.markSceneStale();
}

} // namespace qz::app
