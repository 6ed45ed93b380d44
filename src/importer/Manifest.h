#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace qz::importer {

/// The program that writes install manifests, as the "tool" member names it.
inline constexpr std::string_view kToolName = "qz-import";
inline constexpr std::string_view kToolVersion = "0.47.0";

/// The text form of a manifest or diff document: one space of indentation a
/// level, members in ascending byte order of their keys, UTF-8 with every
/// invalid sequence replaced by U+FFFD, and a final line feed.
std::string documentText(const nlohmann::json& document);

/// The compact one-line form (no spaces, no line feed), invalid UTF-8
/// replaced as above.
std::string compactText(const nlohmann::json& value);

} // namespace qz::importer
