#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qz::app {

/// The 128 probe names without arguments (player.*, weapon.*, ik.*, combat.*,
/// grapple.*, water.*, bike.*, camera.*, world.*, portable.*, enemies.*),
/// built once on first use and shared for the life of the program.
const std::set<std::string, std::less<>>& fixedProbeNames();

/// Whether `name` is a valid probe name: one of the fixed names, or one of
/// the forms with arguments: step.<measurement>, pose.bone.N.axis,
/// weapon.<weapon name>.clip|reserve, enemy.UID.<field>|pos.axis,
/// target.N.health|hits|alive, portable.UID.in, object.UID.<field>,
/// object.UID.pos|body.axis, object.UID.uber|uberjoint.N and
/// object.UID.uberslide.N.axis. Checked once, when a scenario is loaded.
bool isProbeName(std::string_view name);

/// An optional "-" and one or more decimal digits making up the whole text,
/// whose value fits a signed 32-bit integer (leading zeros allowed); no value
/// for anything else ("", "-", "+1", " 1", "1x", "2147483648").
std::optional<int32_t> parseIndex(std::string_view text);

/// Whether `text` is exactly "x", "y" or "z".
bool isAxis(std::string_view text);

} // namespace qz::app
