#include "input/ActionNames.h"

namespace qz::app {

using game::Actions;

const std::array<ScriptWord, 27> kScriptWords = {{
    {"forward", &Actions::forward, nullptr},
    {"right", &Actions::right, nullptr},
    {"walk", nullptr, &Actions::walk},
    {"jump", nullptr, &Actions::jump},
    {"drop", nullptr, &Actions::drop},
    {"lookx", &Actions::lookX, nullptr},
    {"looky", &Actions::lookY, nullptr},
    {"interact", nullptr, &Actions::interact},
    {"save", nullptr, &Actions::save},
    {"load", nullptr, &Actions::load},
    {"draw", nullptr, &Actions::draw},
    {"fire", nullptr, &Actions::fire},
    {"aim", nullptr, &Actions::aim},
    {"switch", nullptr, &Actions::switchTarget},
    {"weapon", nullptr, &Actions::weapon},
    {"heal", nullptr, &Actions::heal},
    {"pause", nullptr, &Actions::pause},
    {"grapple", nullptr, &Actions::grapple},
    {"sprint", nullptr, &Actions::sprint},
    {"hint", nullptr, &Actions::hint},
    {"answer", nullptr, &Actions::answer},
    {"pda", nullptr, &Actions::pda},
    {"light", nullptr, &Actions::light},
    {"grenade", nullptr, &Actions::grenade},
    {"recenter", nullptr, &Actions::recenter},
    {"camera", nullptr, &Actions::camera},
    {"manual", nullptr, &Actions::manualAim},
}};

const ScriptWord* findScriptWord(std::string_view word) {
    for (const ScriptWord& entry : kScriptWords)
        if (entry.word == word) return &entry;
    return nullptr;
}

} // namespace qz::app
