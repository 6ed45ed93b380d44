#pragma once

// The save body: one JSON object of 23 keys holding a SaveRecord. Every
// object keeps its keys in ascending byte order (the JSON library's ordered
// object); floats are widened to double; vectors are [x, y, z].

#include "save/SaveRecord.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace qz::save {

/// The characters of an outfit name (at most 64 of them).
inline constexpr std::string_view kOutfitNameCharacters = "abcdefghijklmnopqrstuvwxyz0123456789_";

/// True for an outfit name of at most 64 bytes of kOutfitNameCharacters
/// (the empty name, the default outfit, included).
bool isValidOutfitName(std::string_view outfit);

/// A test on one JSON value.
using JsonPredicate = std::function<bool(const nlohmann::json&)>;

/// True when `value` is an object holding `key` whose member `test`
/// accepts; false when it is not an object or lacks the key.
bool memberIs(const nlohmann::json& value, const char* key, const JsonPredicate& test);

bool isInteger(const nlohmann::json& value);  ///< a signed or unsigned integer
bool isUnsigned(const nlohmann::json& value); ///< an unsigned integer only
bool isBoolean(const nlohmann::json& value);

/// The body of `record`. A player state number outside 0..44 is written as
/// "unknown" (which no reader accepts).
nlohmann::json bodyJson(const SaveRecord& record);

/// The body's text: indent of one space, non-ASCII text as UTF-8, no final
/// line feed. A string that is not valid UTF-8 raises the JSON library's
/// type error.
std::string bodyText(const nlohmann::json& body);

/// The record of a version-3 body. Throws SaveError with the body's own
/// messages ("empty unit", "unknown player state '<name>'", "bad outfit
/// <outfit>", "bad chapter <n>", ...), SaveError "expected [x, y, z]" for a
/// bad vector and the JSON library's errors for a missing key or a value
/// of the wrong type.
SaveRecord parseSaveBody(const nlohmann::json& body);

} // namespace qz::save
