#pragma once

#include "game/ai/ClipLoader.h"
#include "formats/ObjectList.h"
#include "game/ai/EnemyData.h"
#include "game/ai/EnemyType.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qz::game::ai {

/// A move record's clip (+24) and arrive radius (the larger of the i16 at
/// +448 and +450). Used only when its section holds 452 bytes from the
/// record's start; else neither `clip` nor `radius` is touched. The clip is
/// the reference when it resolves and loads, else the empty name.
void readMoveRecord(const ClipContext& context, ClipLoader& clips, vrx::Pointer record, std::string& clip,
                    float& radius);

/// A variant list: u32 count at +12, at most 16 entries of 12 bytes from
/// +16. An entry with a weight and a clip that resolves and loads is kept.
std::vector<ClipVariant> readVariantList(const ClipContext& context, ClipLoader& clips, vrx::Pointer list);

/// "pc-w\" + name + ".drm" read through the archive set and parsed; empty
/// when the archive set has no such entry. Parse errors propagate.
std::optional<vrx::Drm> readObjectFile(const vrx::BigfileSet& bigfiles, const std::string& name);

/// The chunk object `objectId` (named by the object list `objectNames`) as a chunk set:
/// its ObjectBase +200 record (values at +16, +20, piece count at +24, at
/// most 64 pieces of 20 bytes behind the pointer at +28) and the physics
/// models its pieces use. Empty when the list does not name the id, the file
/// is missing, or it lacks its ObjectBase, record, pieces or piece pointer.
std::optional<ChunkSet> loadChunkSet(const vrx::BigfileSet& bigfiles, const formats::ObjectNames& objectNames,
                                     uint16_t objectId);

} // namespace qz::game::ai
