#pragma once

#include "vrx/BigfileSet.h"
#include "vrx/ObjectListPath.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qz::formats {

/// The archive name of the object list.
using vrx::kObjectListPath;

/// The object list: object id to lower-case object name, ordered by id.
using ObjectNames = std::map<uint16_t, std::string>;

/// Parses the text of the archive's object list (kObjectListPath):
/// object id to lower-case object name, ordered by id. The object's section
/// file is "pc-w\" + name + ".drm".
///
/// The first line is a header and is always skipped. Every further line of
/// the form "<id>,<name>" (trailing '\r' and spaces stripped) is an entry:
/// the id is read as strtoul reads base 10 and truncated to 16 bits, the name
/// is everything after the first comma with 'A'..'Z' folded to lower case.
/// A later line with the same id replaces the earlier name. Never fails:
/// lines it cannot use are skipped.
std::map<uint16_t, std::string> parseObjectList(std::string_view text);

/// The archive's object list (kObjectListPath) read from `archives` and
/// parsed as parseObjectList does; empty when the archives do not hold it.
std::optional<std::map<uint16_t, std::string>> readObjectList(const vrx::BigfileSet& archives);

} // namespace qz::formats
