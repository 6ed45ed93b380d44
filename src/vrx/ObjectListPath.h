#pragma once

namespace qz::vrx {

/// The archive name of the object list, the text that names every object id
/// of the game's data (formats::readObjectList parses it; the importer
/// counts and names it).
inline constexpr const char* kObjectListPath = "\\cr8\\pc-w\\objectlist.txt";

} // namespace qz::vrx
