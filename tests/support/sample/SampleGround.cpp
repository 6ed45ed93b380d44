// The render terrain of the sample units, drawn from their collision so
// that what a player sees is what he walks on.
#include "support/sample/SampleGround.h"

#include "support/scene/LitPrograms.h"
#include "support/scene/LightRecord.h"
#include "support/scene/VertexFormat.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qz::testkit {
namespace {

namespace role = vertex_role;

constexpr size_t kKinds = 3;
/// The largest multiple of 3 a chunk's u16 index count holds.
constexpr uint32_t kChunkIndices = 65532;

const StoredLayout kLayout{.stride = 32,
                           .elements = {{role::kPosition, 0, 2}, {role::kNormal, 12, 2}, {role::kTexCoord0, 24, 1}}};

struct Face {
    std::array<glm::vec3, 3> corners;
};

/// Water volumes as boxes: the corners at points 0 and 1.
struct WaterBox {
    glm::vec3 low, high;
};

std::vector<WaterBox> waterBoxes(const UnitCollisionRecord& collision) {
    std::vector<WaterBox> boxes;
    for (const MarkupItemRecord& item : collision.items)
        if (item.kind == 10 && item.points.size() >= 2)
            boxes.push_back({glm::min(item.points[0], item.points[1]), glm::max(item.points[0], item.points[1])});
    return boxes;
}

GroundKind kindOf(const Face& f, glm::vec3 normal, const std::vector<WaterBox>& water) {
    const glm::vec3 centre = (f.corners[0] + f.corners[1] + f.corners[2]) / 3.0f;
    for (const WaterBox& w : water)
        if (centre.x > w.low.x - 1 && centre.x < w.high.x + 1 && centre.y > w.low.y - 1 && centre.y < w.high.y + 1 &&
            centre.z < w.high.z && centre.z > w.low.z - 1)
            return GroundKind::Water;
    return std::fabs(normal.z) >= 0.5f ? GroundKind::Floor : GroundKind::Wall;
}

/// The texture coordinate of `p` on a face of normal `n`.
std::array<float, 2> planar(glm::vec3 p, glm::vec3 n, float tile) {
    const glm::vec3 a = glm::abs(n);
    if (a.z >= a.x && a.z >= a.y) return {p.x / tile, p.y / tile};
    if (a.x >= a.y) return {p.y / tile, -p.z / tile};
    return {p.x / tile, -p.z / tile};
}

} // namespace

std::vector<DrmSection> collisionGround(const UnitCollisionRecord& collision, glm::vec3 unitOrigin,
                                        const GroundLook& look) {
    const std::vector<WaterBox> water = waterBoxes(collision);
    std::array<std::vector<Face>, kKinds> faces;
    std::array<std::vector<glm::vec3>, kKinds> normals;
    glm::vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (const TerrainGroupRecord& group : collision.groups) {
        if (!group.mesh) continue;
        const CollisionMeshRecord& mesh = *group.mesh;
        const glm::vec3 origin = mesh.origin + unitOrigin;
        for (const CollisionFaceRecord& face : mesh.faces) {
            Face f;
            for (size_t k = 0; k < 3; ++k) {
                f.corners[k] = mesh.vertices.at(face.vertex[k]) + origin;
                low = glm::min(low, f.corners[k]);
                high = glm::max(high, f.corners[k]);
            }
            const glm::vec3 cross = glm::cross(f.corners[1] - f.corners[0], f.corners[2] - f.corners[0]);
            const float length = glm::length(cross);
            if (length <= 0.0f) continue; // a degenerate face shows nothing
            glm::vec3 n = cross / length;
            const GroundKind kind = kindOf(f, n, water);
            if (kind != GroundKind::Wall && n.z < 0.0f) n = -n; // floors and basins face up
            faces[size_t(kind)].push_back(f);
            normals[size_t(kind)].push_back(n);
        }
    }
    if (faces[0].empty() && faces[1].empty() && faces[2].empty())
        throw std::logic_error("testkit: a unit's collision holds no faces to draw");

    Terrain t;
    t.formats = {kLayout};
    t.chunkLists.emplace_back();
    for (size_t k = 0; k < kKinds; ++k) {
        const size_t vertexCount = 3 * faces[k].size();
        if (vertexCount > 65535) throw std::logic_error("testkit: too many ground faces for one vertex buffer");
        StoredVertices v(kLayout, unsigned(vertexCount));
        const uint32_t firstIndex = uint32_t(t.indices.size());
        for (size_t i = 0; i < faces[k].size(); ++i) {
            const glm::vec3 n = normals[k][i];
            for (size_t c = 0; c < 3; ++c) {
                const unsigned at = unsigned(3 * i + c);
                const glm::vec3 p = faces[k][i].corners[c];
                const std::array<float, 2> uv = planar(p, n, look.tileSize);
                v.put(at, role::kPosition, f32s({p.x, p.y, p.z}));
                v.put(at, role::kNormal, f32s({n.x, n.y, n.z}));
                v.put(at, role::kTexCoord0, f32s({uv[0], uv[1]}));
                t.indices.push_back(uint16_t(at));
            }
        }
        t.buffers.push_back({.format = 0, .vertexCount = uint32_t(vertexCount), .vertices = v.bytes});
        t.groups.push_back(TerrainGroup{.material = uint32_t(k), .buffer = uint32_t(k)});
        for (uint32_t first = 0; first < vertexCount; first += kChunkIndices)
            t.chunkLists[0].push_back({.group = uint16_t(k),
                                       .count = uint16_t(std::min<size_t>(kChunkIndices, vertexCount - first)),
                                       .first = firstIndex + first});
    }
    const glm::vec3 centre = (low + high) / 2.0f, half = (high - low) / 2.0f + glm::vec3(1.0f);
    t.cells = {TerrainCell{.centre = {centre.x, centre.y, centre.z}, .half = {half.x, half.y, half.z}, .chunkList = 0}};
    std::vector<uint32_t> materials, textures;
    for (uint32_t k = 0; k < kKinds; ++k) {
        materials.push_back(look.firstId + k);
        textures.push_back(look.firstId + uint32_t(kKinds) + k);
    }
    t.materials = materials;
    t.textures = textures;

    ModelFile f;
    f.shaderLibs = lit::libraries();
    for (uint32_t k = 0; k < kKinds; ++k) {
        f.textures.push_back(ModelTexture{textures[k], groundTexture(GroundKind(k), look.colours[k], look.firstId + k)});
        f.materials.push_back(groundMaterial(materials[k], textures[k]));
    }
    f.terrains = {TerrainResource{look.terrainId, std::move(t)}};
    return composeModelFile(f).sections;
}

void addCollisionGround(LevelUnitRecord& unit, const UnitCollisionRecord& collision, const GroundLook& look) {
    for (DrmSection& s : collisionGround(collision, unit.unitOrigin, look)) unit.sections.push_back(std::move(s));
    if (!unit.cellResources) unit.cellResources.emplace();
    unit.cellResources->push_back(CellResourceEntry{look.terrainId});
    addTourSky(unit, look.terrainId + 7);
}

void addTourSky(LevelUnitRecord& unit, uint32_t sunId) {
    LevelSettingsRecord settings;
    settings.fogColour = {165, 180, 200};
    settings.waterFogColour = {30, 85, 105};
    settings.value56 = 90000.0f;
    settings.fogNear = 30000.0f;
    settings.fogFar = 90000.0f;
    settings.waterFogNear = 200.0f;
    settings.waterFogFar = 3000.0f;
    settings.scaledColour = {255, 250, 240};
    settings.colourScale = 0.35f;
    unit.settings = settings;
    addTourSun(unit, sunId);
}

void addTourSun(LevelUnitRecord& unit, uint32_t sunId) {
    // The afternoon sun, shining down from the south-west; its axes an
    // orthonormal frame round the direction it shines in.
    LightInstanceRecord sun;
    sun.lightId = sunId;
    sun.axisZ = glm::normalize(glm::vec3(0.35f, 0.25f, -0.9f));
    sun.axisX = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), sun.axisZ));
    sun.axisY = glm::cross(sun.axisZ, sun.axisX);
    unit.lights = {sun};
    LightRecord record;
    record.kind = 2;
    record.intensity = 1.3f;
    record.colour = {255, 244, 225};
    record.cookieParams = {1.0f, 0.0f, 0.0f, 0.0f};
    unit.sections.push_back(lightSection(record, sunId));
}

GroundLook groundLook(uint32_t base, std::array<uint8_t, 3> floor, std::array<uint8_t, 3> wall,
                      std::array<uint8_t, 3> basin) {
    return GroundLook{.terrainId = base, .firstId = base + 1, .colours = {floor, wall, basin}};
}

} // namespace qz::testkit
