#pragma once

// The exit report's lines about the level's objects: the portables line and,
// with "--report-objects", one state line per reported object.

#include <cstdint>
#include <string>

namespace qz::game {
class World;
}

namespace qz::app {

/// "qz-game: portables held H inserted" then " UID>RECEIVER" for every
/// script object (runtime order) that sits inserted in another, or " none";
/// a newline.
std::string portablesReport(const game::World& world);

/// "qz-game: object UID absent" when no script object has the uid; else
/// "qz-game: object UID NAME pos X Y Z" (the uber object position) with, as
/// they apply, " graph NODE" (a running animation graph), " joint VALUE",
/// " uber S,S,..." (the sections' last set states, "-" for none) followed
/// by " jN VALUE" for each of the object's uber joints 0 to 31, " in
/// RECEIVER" and " body X Y Z" (a body translation longer than 0.05); a
/// newline.
std::string objectReport(const game::World& world, int32_t uid);

} // namespace qz::app
