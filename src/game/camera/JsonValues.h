#pragma once

// The JSON forms of the numbers and vectors of saved camera and world
// state. Floats are written widened to double, so the text holds the
// shortest form that reads back to the same float. Values are read with
// the JSON library's checked access: a value of a kind that cannot be
// converted (a string where a number is needed, a number where a boolean
// is needed) raises the library's type error, a missing element its
// out-of-range error. Numbers convert by the library's rules (a boolean
// counts as 0 or 1), except that a floating value out of the target's
// range saturates instead of overflowing.

#include <nlohmann/json.hpp>

#include <glm/vec3.hpp>

#include <cstdint>

namespace qz::game {

/// [x, y, z] as JSON floating numbers.
nlohmann::json vec3ToJson(glm::vec3 v);

/// Elements 0, 1 and 2 of an array as floats (jsonFloat); further elements
/// are not read. Fewer than three raise the library's out-of-range error,
/// an element that is not a number or boolean its type error.
glm::vec3 vec3FromJson(const nlohmann::json& value);

/// A number or boolean as a float; beyond the float range: +-infinity.
float jsonFloat(const nlohmann::json& value);

/// A number or boolean as a double.
double jsonDouble(const nlohmann::json& value);

/// A number or boolean as an int32: integers modulo 2^32, floating values
/// truncated toward zero and saturated (NaN 0).
int32_t jsonInt32(const nlohmann::json& value);

/// A number or boolean as a uint64: integers modulo 2^64, floating values
/// truncated toward zero and saturated (negative and NaN 0).
uint64_t jsonUint64(const nlohmann::json& value);

/// A boolean (a number is the library's type error).
bool jsonBool(const nlohmann::json& value);

/// The vector of an array of exactly three numbers (or booleans). Another
/// value raises the library's type error ("expected [x, y, z]").
glm::vec3 jsonVec3(const nlohmann::json& value);

} // namespace qz::game
