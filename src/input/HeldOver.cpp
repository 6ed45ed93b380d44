#include "input/HeldOver.h"

#include "input/ActionNames.h"

namespace qz::app {

void HeldOver::latch(const game::Actions& actions) {
    for (const ScriptWord& w : kScriptWords)
        if (w.button) held.*w.button = actions.*w.button;
}

void HeldOver::filter(game::Actions& actions) {
    for (const ScriptWord& w : kScriptWords) {
        if (!w.button) continue;
        bool& kept = held.*w.button;
        kept = kept && actions.*w.button;
        if (kept) actions.*w.button = false;
    }
}

} // namespace qz::app
