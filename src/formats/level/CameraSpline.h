#pragma once

#include "formats/level/SectionReaderCache.h"
#include "vrx/Drm.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qz::formats {

// The spline data of a level unit: the camera splines of the unit data and
// the motion paths of placed objects. Values are kept as read; evaluating
// them belongs to the cameras and cinematics code.

/// One key track of a motion path.
struct SplineTrack {
    uint8_t kind = 0;        ///< byte 3 of the track record
    float value4 = 0.0f;     ///< f32 at 4
    std::vector<float> keys; ///< 16 floats a key in a main track, 8 in a second track
};

/// The motion path of a placed object; shared, never changed once read.
struct MultiSpline {
    std::optional<SplineTrack> mainTrack;
    std::optional<SplineTrack> secondTrack;
    glm::vec3 origin{0.0f}; ///< the unit origin (section 0 f32 at 128, 132, 136)
};

/// One event of a camera spline segment. `bits` and `asFloat` are the same
/// four file bytes, as integer and as float.
struct SplineEvent {
    int32_t kind = 0;
    uint32_t bits = 0;
    float asFloat = 0.0f;
    float extra = 0.0f; ///< 0 in main segments
};

/// One segment of a camera spline track.
struct CameraSplineSegment {
    glm::vec3 start{0.0f};
    glm::vec3 end{0.0f};
    glm::vec4 rotation{0.0f, 0.0f, 0.0f, 1.0f}; ///< (0, 0, 0, 1) in second segments
    float value = 0.0f;
    std::array<uint16_t, 64> table{};
    bool flag = false; ///< always false in main segments
    std::vector<SplineEvent> events;
};

/// The segments of one track of a camera spline.
struct SegmentTrack {
    uint32_t mode = 1; ///< 1, 2 or 3
    float value72 = 0.0f;
    std::vector<CameraSplineSegment> segments;
};

/// One camera spline of the unit data.
struct CameraSpline {
    glm::vec3 position{0.0f};
    float value76 = 0.0f;
    SegmentTrack mainSegments;
    std::optional<SegmentTrack> secondSegments; ///< only when byte 92 is set and slot 88 relocated
    bool flag93 = false;
};

/// Reads the path record at `path` (track slots at 64 and 68) into a new
/// shared MultiSpline with `origin`. Throws FormatError "spline track
/// without keys" for a track whose key count is 0, and the section readers'
/// messages for reads past a section's end.
std::shared_ptr<const MultiSpline> readMultiSpline(SectionReaderCache& readers, vrx::Pointer path,
                                                   const glm::vec3& origin);

/// Reads `count` camera spline records of 96 bytes from `list`, in order,
/// with their segments and events. Every array is tested against its section
/// before it is read; segment and event arrays that together take more than
/// four times the file's bytes (records naming the same arrays over and over)
/// fail with FormatError "camera splines: segment records exceed the file".
std::vector<CameraSpline> readCameraSplines(SectionReaderCache& readers, vrx::Pointer list, uint32_t count);

} // namespace qz::formats
