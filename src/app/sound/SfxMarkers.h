#pragma once

// The sfx markers of a level unit: points that start and stop sounds or
// change music variables as the player comes near or goes away, read from
// the unit's section file, and the per-marker trigger state.

#include "audio/SoundNode.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qz::app {

/// One reference of a marker: when it fires and what it does.
struct SfxMarkerRef {
    uint8_t mode = 0;    ///< 0 once at the first look, 1 and 3 on entering, 2 on leaving
    uint8_t action = 0;  ///< 0 start, 1 stop, 2 set, 3 add to, 4 subtract from a music variable; 5-15 nothing
    float radius = 0;    ///< game units
    bool repeat = false; ///< fires again after its first firing
    std::vector<int32_t> soundIndices{}; ///< actions 0 and 1: indices into the marker's sounds
    uint8_t musicVar = 0;   ///< actions 2 and above
    uint8_t musicValue = 0; ///< actions 2 and above
};

/// One sfx marker, as read from the unit file.
struct SfxMarker {
    glm::vec3 position{0.0f}; ///< unit space
    uint32_t id = 0;
    std::vector<audio::SoundNode> sounds{};
    std::vector<SfxMarkerRef> refs{};
};

/// The trigger state of one marker reference.
struct SfxRefState {
    uint8_t visited = 0;   ///< 1 once evaluated
    uint8_t inside = 0;    ///< 1 while the listener is within the radius
    uint8_t fireCount = 0; ///< firings after the first look, 1 to 63 once it fired
};

/// Game sound's record of one loaded unit.
struct UnitSound {
    std::shared_ptr<const vrx::Drm> drm{};
    std::vector<SfxMarker> markers{};
    std::vector<std::vector<SfxRefState>> states{}; ///< one per marker, one per ref
    /// (marker index, sound index) -> sound player handle: started and not stopped.
    std::map<std::pair<uint64_t, uint64_t>, uint32_t> playing{};
    /// Enemy bark name (upper case) -> sound definition ids, in section order.
    std::map<std::string, std::vector<uint32_t>> barks{};
};

/// The markers of a unit file: the block at the pointer at section 0 +116
/// (none without one), its count at +172 and marker pointers at +176.
/// Throws FormatError "sfxmarker: counts" for more than 256 sounds or refs,
/// "sfxmarker: sound refs" for a ref word above 0x0100FFFF, and the
/// sound-plex reader's errors for missing pointers and reads past a section.
std::vector<SfxMarker> readSfxMarkers(const vrx::Drm& drm);

/// One zeroed state per ref of every marker.
std::vector<std::vector<SfxRefState>> makeSfxRefStates(const std::vector<SfxMarker>& markers);

/// Evaluates every ref against the listener at `local` (unit space),
/// updating `states`; the (marker, ref) pairs that fire, in marker order,
/// then ref order.
std::vector<std::pair<size_t, size_t>> scanSfxMarkers(std::vector<std::vector<SfxRefState>>& states,
                                                      const std::vector<SfxMarker>& markers, glm::vec3 local);

/// The bark name of a voice line's stream name: for "vo\enemy\" names, the
/// text between the second and third underscore of the file name (after the
/// last backslash), upper-cased; empty when it is not a bark.
std::string barkName(const std::string& streamName);

/// The stream name a sound definition plays: its own name when it is a
/// Stream, else the first non-empty Stream name of a depth-first walk.
std::string streamNameOf(const audio::SoundNode& node);

} // namespace qz::app
