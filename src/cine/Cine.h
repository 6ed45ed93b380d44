#pragma once

// The header of a cinematic stream (CINE): what the cinematic animates and
// where each animated value, a channel, lives.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::formats {

/// Channels of a transform block: scale x, y, z (slots 0-2), Euler angles x,
/// y, z in radians (3-5, rotation Rz * Ry * Rx), translation x, y, z (6-8).
inline constexpr uint32_t kCineTransformChannels = 9;
/// Channels of a camera block: its transform, then field of view (9), flags
/// (10), focus distance (11), aperture (12), focal length (13), two unread.
inline constexpr uint32_t kCineCameraChannels = 16;
/// Channels an actor owns before its bones: two unread, then the substitute
/// texture id (2).
inline constexpr uint32_t kCineActorHeadChannels = 3;
/// Channels of a bone block: its transform (local to its parent), flags (9),
/// colour red, green, blue, alpha (10-13).
inline constexpr uint32_t kCineBoneChannels = 14;
/// Channels of a light block: colour (0-2), cone angle (3), unread (4), flags
/// (5), packed colour (6), unused (7), intensity (8), cone spread (9).
inline constexpr uint32_t kCineLightChannels = 10;
/// The largest channel total a stream may have.
inline constexpr uint64_t kCineMaxChannels = 0x100000;

/// The parsed header of a cinematic stream. Every channel block a record
/// names (marker, actor and its bones, lights, camera) lies inside
/// [0, channelCount) once parseCine has accepted the header.
struct Cine {
    /// An area marker: the placement the cinematic plays at.
    struct Marker {
        uint32_t key = 0;      ///< the world holds one placement per key
        uint32_t introUid = 0; ///< uid of the level intro carrying the marker
        uint32_t channel = 0;  ///< first channel of its transform block
    };

    /// A light that follows one of an actor's bones.
    struct Light {
        uint32_t bone = 0;  ///< skeleton bone it follows; not below the bone count = the cinematic's origin
        uint32_t kind = 0;  ///< read by the cinematic player
        std::array<uint32_t, 3> words{}; ///< stored, not interpreted
        uint32_t table = 0; ///< entry of the 20-entry global light table; above 19 = a default light
    };

    /// One animated character or object.
    struct Actor {
        static constexpr uint32_t kPlayer = 0xFFFFFFFFu; ///< `introUid` of the player character

        uint32_t introUid = 0;  ///< the intro that plays the actor, or kPlayer
        uint32_t word1 = 0;     ///< stored, not interpreted
        uint32_t boneCount = 0; ///< bones the stream animates
        uint32_t channel = 0;   ///< first channel of the actor's block (3 + 14 x boneCount channels)
        /// One bind matrix per bone: the stream's floats 0-2, 4-6 and 8-10 as
        /// columns 0-2, column 3 = (0, 0, 0, 1).
        std::vector<glm::mat4> bind;
        std::vector<Light> lights;
        uint32_t lightChannel = 0;  ///< first channel of the light blocks (10 per light)
        uint32_t extraChannels = 0; ///< further channels the actor owns, read by nothing
        int32_t extraWord = 0;      ///< stored, not interpreted
        std::optional<glm::vec3> tailA; ///< present when the header carries actor tails
        std::optional<glm::vec3> tailB; ///< present with tailA
        uint32_t tailWord = 0;          ///< 0 without tails
    };

    /// A record owning one channel that nothing reads.
    struct Single {
        uint32_t first = 0;  ///< stored, not interpreted
        uint32_t second = 0; ///< stored, not interpreted
    };

    uint32_t header4 = 0;  ///< stored, not interpreted
    std::string unit;      ///< level unit the cinematic plays in (at most 64 bytes)
    uint32_t header76 = 0; ///< stored, not interpreted
    std::vector<Marker> markers;
    std::vector<Actor> actors;
    std::vector<uint32_t> cameras; ///< first channel of each camera block
    uint32_t afterCameras = 0;     ///< stored, not interpreted
    std::vector<Single> singles;
    /// 9 per marker, 3 + 14 x bones + 10 x lights + extra per actor, 16 per
    /// camera, 1 per single; at most kCineMaxChannels.
    uint32_t channelCount = 0;
    uint64_t firstFrame = 0; ///< byte offset of the first frame: the header size field + 8
};

} // namespace qz::formats
