#pragma once

// The level map of menu screen 12, drawn in software: the loaded units'
// map meshes where the player has been, shaded grey with contour lines
// every 250 units, and icon models in flat colours, into an RGBA image at
// half the window size that the overlay shows as UI image 1.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qz::app {

/// A unit's map mesh: vertex positions and triangles of three indices.
struct MapMesh {
    std::vector<glm::vec3> positions;
    std::vector<std::array<uint32_t, 3>> triangles;
};

/// One loaded unit for a render.
struct MapUnit {
    std::string name;
    const MapMesh* mesh = nullptr;              ///< null: the unit has no map
    glm::vec3 origin{0.0f};                     ///< added to every vertex
    const std::vector<glm::vec3>* visited = nullptr; ///< the unit's visited points, its own coordinates; may be null
};

/// One icon model placed in the world, drawn flat in `colour` (0..1).
struct MapIcon {
    const MapMesh* model = nullptr;
    glm::mat4 transform{1.0f};
    glm::vec3 colour{1.0f};
};

/// The map view: eye, yaw and pitch (radians).
struct MapViewpoint {
    glm::vec3 eye{0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    friend bool operator==(const MapViewpoint&, const MapViewpoint&) = default;
};

/// Distance from a visited point within which the map is revealed, units.
inline constexpr float kRevealRadius = 4000.0f;

/// The map picture and what it is cached from.
struct MapCanvas {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels; ///< RGBA8, rows top first
    /// Per unit name: the revealed-triangle mask and what it was made from.
    struct Reveal {
        const MapMesh* mesh = nullptr;
        size_t visitedCount = 0;
        std::vector<uint8_t> mask; ///< one byte per triangle, 1 revealed
    };
    std::map<std::string, Reveal> reveals;
    std::vector<float> depth; ///< the depth buffer, reused between renders
};

/// Renders the map into `canvas` at width x height (opaque black, then the
/// revealed triangles of every unit, then the icons; depth-tested, clipped
/// at the near plane, pixel centres at +0.5).
void renderLevelMap(MapCanvas& canvas, int32_t width, int32_t height, const MapViewpoint& view,
                    const std::vector<MapUnit>& units, const std::vector<MapIcon>& icons);

/// The size the map renders at for a window side: half of it (rounded
/// down) when it is above 3, else 1.
int32_t mapSide(int32_t windowSide);

/// main's memory of the last render (all 0 at start): the image is rendered
/// again only when the view or the size changed; its version starts at
/// 2^60 and grows by 1 with every render.
struct MapRenderMemory {
    MapViewpoint view{};
    int32_t width = 0, height = 0;
    uint64_t version = uint64_t(1) << 60;

    /// Whether a render is due for this view and size; when it is, they are
    /// remembered and the version grows.
    bool due(const MapViewpoint& v, int32_t w, int32_t h);
};

} // namespace qz::app
