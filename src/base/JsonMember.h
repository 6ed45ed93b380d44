#pragma once

// Looking up a member of a JSON object without copying it and without the
// library's exception for a missing key.

#include <nlohmann/json_fwd.hpp>

namespace qz {

/// The member `key` of `object`, or null when `object` has no such member.
/// A value that is not an object has no members (null, no error); callers
/// that must refuse one check its type first. The pointer refers into
/// `object` and lives as long as it is not modified.
const nlohmann::json* findMember(const nlohmann::json& object, const char* key);

} // namespace qz
