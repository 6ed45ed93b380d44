#pragma once

// The fixed JSON shapes of saved vectors and markup references.
//
// Vectors are arrays [x, y, z] (or [x, y]) of the float components widened
// to double, so the text holds the shortest form that reads back to the
// same float. A markup reference names a markup item of the World
// independently of the merged numbering: [unit name, index inside that
// unit], or ["@" + carrying object's uid in decimal, the item's index on
// that object], or null.

#include <nlohmann/json.hpp>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <string>

namespace qz::game {
class World;
}

namespace qz::save {

// Numbers are read with the JSON library's conversions (any JSON number,
// and a boolean as 0 or 1 where the library takes one), except that a
// floating value out of the target's range saturates instead of
// overflowing, which the language leaves undefined.

/// A number or boolean as a float; beyond the float range: +-infinity.
float readFloat(const nlohmann::json& value);

/// A number or boolean as an int32: integers modulo 2^32 as the library
/// converts them, floating values truncated toward zero and saturated.
std::int32_t readInt32(const nlohmann::json& value);

/// A number as a uint64 (a boolean is the library's type error): integers
/// as the library converts them, floating values truncated and saturated.
std::uint64_t readUint64(const nlohmann::json& value);

/// [x, y] as JSON floating numbers.
nlohmann::json vec2Json(glm::vec2 v);

/// [x, y, z] as JSON floating numbers.
nlohmann::json vec3Json(glm::vec3 v);

/// The vector of an array of exactly three numbers or booleans (true 1,
/// false 0). Throws SaveError "expected [x, y, z]" for any other value; an
/// element of another type raises the JSON library's type error.
glm::vec3 readVec3(const nlohmann::json& value);

/// The reference of merged markup index `markupIndex` of `world`
/// (World::toMarkupRef); null when no loaded unit and no carrying object
/// holds it.
nlohmann::json markupRefJson(const game::World& world, int markupIndex);

/// The merged markup index of a reference written by markupRefJson: -1 for
/// null, and for an "@" reference whose object does not exist yet. Element 1
/// must be a number and element 0 a string (else the JSON library's
/// errors); an item of a unit that is not loaded throws SaveError
/// "markup <reference as compact JSON> is not loaded".
int resolveMarkupRef(const game::World& world, const nlohmann::json& ref);

/// The same for a reference given as a name and an index: -1 for an empty
/// name and for an "@" name not found; else SaveError "<what> <index> of
/// <unit> is not loaded" (`what` is "ledge", "water volume" ...).
int resolveMarkup(const game::World& world, const std::string& unit, int index, const std::string& what);

} // namespace qz::save
