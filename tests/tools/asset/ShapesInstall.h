#pragma once

#include "support/archive/Archive.h"
#include "support/archive/Drm.h"
#include "support/scene/Pcd9.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace qz::tools::asset::test {

// A small model file whose geometry, textures and materials the tests know
// exactly, written into a synthetic install by the test kit.
//
// Render model 500 has two batches, each one mesh (z = 0, normals +z):
//   mesh 0: the triangle (0,0) (4,0) (0,4), uv = position / 4, drawn with
//           material 40, whose base texture is 10;
//   mesh 1: the rectangle (6,0)-(8,4) as two triangles, uv = (x - 6) / 2,
//           y / 4, drawn with material 41, which has no texture.
// Seen from the top (x right, y up) the scene's box is (0,0)-(8,4).

inline constexpr const char* kShapes = "pc-w\\shapes.drm";
inline constexpr uint32_t kModelId = 500;
inline constexpr uint32_t kBgraId = 10;     ///< 2 x 2 A8R8G8B8, the triangle's texture
inline constexpr uint32_t kDxt1Id = 11;     ///< 8 x 8 DXT1 with 4 levels
inline constexpr uint32_t kPalettedId = 12; ///< a palettised PCD9 header
inline constexpr uint32_t kShortId = 13;    ///< 16 bytes, no PCD9 header
inline constexpr uint32_t kTexturedMaterial = 40;
inline constexpr uint32_t kPlainMaterial = 41;

/// The four texels of texture 10 as R, G, B, A, rows from the top.
inline constexpr std::array<std::array<uint8_t, 4>, 4> kBgraTexels = {{
    {255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}, {200, 100, 50, 0}}};

/// The DXT1 texture 11 as written (pattern blocks).
testkit::Pcd9Texture dxt1Texture();

/// The render model section (id 500) described above.
testkit::DrmSection shapesModel();

/// The whole model file: textures 10 to 13, materials 40 and 41, the model,
/// and one general section; `dependencies` is its dependency list.
testkit::DrmFile shapesFile(const std::vector<std::string>& dependencies = {});

/// A level unit holding the shapes: section 0 is the level structure with
/// every list empty (unit data of 360 bytes from its slot 116, cell group
/// data from slot 144 whose header counts no stream groups and no IMFs),
/// followed by the sections of shapesFile() but its general section.
testkit::DrmFile shapesUnit(const std::vector<std::string>& dependencies = {});

/// Writes `dir`/bigfile.000 holding `records`.
void writeBigfile(const std::filesystem::path& dir, std::vector<testkit::ArchiveRecord> records);

} // namespace qz::tools::asset::test
