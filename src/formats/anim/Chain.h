#pragma once

#include "scene/model/Skeleton.h"
#include "vrx/Drm.h"

#include <string>
#include <vector>

namespace qz::formats {

/// Reads every chain (hair, straps, ropes) of a model file.
///
/// One chain per model DTP (a dtpdata section whose word at 100 is a render
/// resource reference), in section order. A chain is a skeleton whose `bones`
/// are the DTP's segments, followed by the segments that the attach records
/// of the chain render resource (type 12, resource type 26, id = the DTP's
/// word at 100) hang from them; `id` is that resource id and `name` is
/// "dtp section <id>".
///
/// Never throws for bad data. A DTP whose segments are malformed (a segment
/// count outside 1..4096, a bad parent, a read past the data end, a missing
/// segment pointer) is left out with the warning "<name>: <error>"; a bad
/// attach record ends the chain after its last good segment, with a warning
/// beginning with the chain's name. Warnings are appended to `warnings`.
std::vector<scene::Skeleton> loadChains(const vrx::Drm& drm, std::vector<std::string>& warnings);

} // namespace qz::formats
