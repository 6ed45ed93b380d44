#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qz::game::ai {

/// One convex polygon of a nav mesh, in world space.
struct NavPolygon {
    glm::vec3 planePoint{0.0f};
    glm::vec3 planeNormal{0.0f};
    std::vector<glm::vec3> vertices;  ///< edge j runs from vertex j to vertex (j + 1) mod n
    std::vector<int32_t> neighbours;  ///< per edge: the polygon across it, or -1
    glm::vec2 boundsMin{0.0f};        ///< smallest x and y of the corners
    glm::vec2 boundsMax{0.0f};        ///< largest x and y of the corners
    bool ccw = false;                 ///< corners run counter-clockwise seen from +z
};

/// A jump between two polygons across a gap or a ledge.
struct NavLink {
    std::array<glm::vec3, 2> edgeA{}; ///< on the fromPolygon side
    std::array<glm::vec3, 2> edgeB{}; ///< on the toPolygon side
    int32_t fromPolygon = 0;
    int32_t toPolygon = 0;
    bool forward = false;             ///< usable from fromPolygon to toPolygon
    bool backward = false;            ///< usable from toPolygon to fromPolygon
    uint16_t kind = 0;                ///< used when kind & the caller's link mask is not 0
    float costFactor = 0.0f;          ///< multiplies the jump's length in the path cost
};

/// One point of a path.
struct NavPathPoint {
    glm::vec3 position{0.0f};
    int32_t link = -1;        ///< -1: a plain point; else the link that starts here
    bool reverse = false;     ///< the link is used from its toPolygon side
    glm::vec3 linkEnd{0.0f};  ///< a link start's landing point; zero otherwise
};

/// The walkable polygons of one nav layer of the loaded units, with their
/// links. Queries are read-only.
struct NavMesh {
    /// Polygons count as under a point within this vertical distance.
    static constexpr float kVerticalTolerance = 250.0f;

    float radius = 0.0f;              ///< the agent radius the layer was made for
    std::vector<NavPolygon> polygons;
    std::vector<NavLink> links;

    /// The polygon under (xy, z): among the polygons containing xy, the one
    /// whose plane is vertically closest, within 250; the lower index on a
    /// tie; -1 when none.
    int polygonAt(glm::vec2 xy, float z) const;

    /// polygonAt, else the polygon with an edge horizontally nearest to xy
    /// within maxDistance whose plane there lies within 250 of z; -1 when none.
    int nearestPolygon(glm::vec2 xy, float z, float maxDistance) const;

    /// The path from `from` to `to`: A* over the polygons (edges at their
    /// midpoints, links whose kind meets `linkMask`; 0 uses none), each
    /// walked stretch straightened by a funnel. Empty when either end is off
    /// the mesh or the goal cannot be reached; only `to` when both ends lie
    /// in one polygon.
    std::vector<NavPathPoint> findPath(int linkMask, glm::vec3 from, glm::vec3 to) const;
};

/// The polygons a path search went through, from the start polygon to the
/// goal, with how each was entered: `arrivals` -1 across an edge, else 2 x
/// the link's index + 1 when it was used backwards; `entries` where the path
/// entered it (the start point for the first), `linkStarts` where the jump
/// into it began (zero when entered across an edge). `cost` is the walked
/// and jumped length up to the goal polygon's entry.
struct NavCorridor {
    std::vector<int32_t> polygons;
    std::vector<int32_t> arrivals;
    std::vector<glm::vec3> entries;
    std::vector<glm::vec3> linkStarts;
    float cost = 0.0f;
};

/// The A* search of findPath between two polygons of `mesh`, starting at
/// `from` and heading for `to`; empty when the goal polygon is not reached.
/// `start` and `goal` must be valid, different polygon indices.
std::optional<NavCorridor> searchCorridor(const NavMesh& mesh, int linkMask, int start, int goal, glm::vec3 from,
                                          glm::vec3 to);

/// Plane height of `polygon` at (x, y); its plane point's height for a
/// vertical plane.
float planeHeight(const NavPolygon& polygon, glm::vec2 xy);

/// Whether (x, y) lies inside `polygon` seen from above (edges inside).
bool containsPoint(const NavPolygon& polygon, glm::vec2 xy);

} // namespace qz::game::ai
