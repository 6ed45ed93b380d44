#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace qz::save {

/// The deepest nesting of arrays and objects a save body or the profile may
/// have. The JSON library parses any depth, but copying and writing a value
/// recurse once per level, so a hostile file (a checksum is no
/// authentication) could otherwise overflow the stack.
inline constexpr int kMaxJsonDepth = 256;

/// Parses `text` as exactly one strict JSON value (white space around it,
/// no comments). Throws the JSON library's parse error, or SaveError "bad
/// save data: JSON nested deeper than 256 levels" as soon as a container
/// opens inside kMaxJsonDepth others.
nlohmann::json parseBoundedJson(std::string_view text);

} // namespace qz::save
