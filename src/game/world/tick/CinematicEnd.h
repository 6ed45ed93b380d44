#pragma once

// Where a cinematic leaves its actors: read from the final frame of its
// stream, applied by World::applyCinematicEnd.

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace qz::game {

/// The final placements of a cinematic's actors.
struct CinematicEnd {
    /// A reference point of the cinematic: a level intro.
    struct BaseRecord {
        std::uint32_t key = 0;
        std::uint32_t introUid = 0;
    };
    /// Where one actor ends, relative to a base.
    struct Track {
        int uid = -1;              ///< the actor's object uid; -1 the protagonist
        glm::vec3 position{0.0f};  ///< relative to the base, world units
        glm::vec3 rotation{0.0f};  ///< Euler angles, radians; z is the heading
        bool hasPosition = false;
        bool hasRotation = false;
        std::uint32_t base = 0;    ///< key of the base the placement refers to
    };
    std::vector<BaseRecord> bases;
    std::vector<Track> tracks;
};

/// The end placements of the cinematic stream `stream` (the data of its
/// `.mul` packets): the markers as bases, and for each actor the last
/// frame's root-bone translation and angles relative to the first marker.
/// Throws vrx::FormatError for a stream that cannot be read.
CinematicEnd cinematicEnd(const std::vector<char>& stream);

} // namespace qz::game
