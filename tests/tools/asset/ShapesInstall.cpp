#include "ShapesInstall.h"

#include "support/archive/Bytes.h"
#include "support/scene/RenderResource.h"
#include "support/scene/VertexFormat.h"

#include <algorithm>
#include <utility>

namespace qz::tools::asset::test {
namespace {

namespace role = testkit::vertex_role;

const testkit::StoredLayout kLayout{
    .stride = 32, .elements = {{role::kPosition, 0, 2}, {role::kNormal, 12, 2}, {role::kTexCoord0, 24, 1}}};

/// A batch of `corners` (x, y) at z = 0 with normal +z and the given uvs.
testkit::ModelBatch batch(const std::vector<std::array<float, 4>>& corners) {
    testkit::StoredVertices v(kLayout, unsigned(corners.size()));
    for (unsigned i = 0; i < corners.size(); ++i) {
        v.put(i, role::kPosition, testkit::f32s({corners[i][0], corners[i][1], 0.0f}));
        v.put(i, role::kNormal, testkit::f32s({0.0f, 0.0f, 1.0f}));
        v.put(i, role::kTexCoord0, testkit::f32s({corners[i][2], corners[i][3]}));
    }
    return testkit::ModelBatch{.groupCount = 1, .layout = kLayout, .vertices = v.bytes,
                               .vertexCount = uint32_t(corners.size())};
}

testkit::DrmSection texture(uint32_t id, const testkit::Pcd9Texture& t) {
    return testkit::textureSection(id, testkit::writePcd9(t));
}

} // namespace

testkit::Pcd9Texture dxt1Texture() {
    testkit::Pcd9Texture t;
    t.format = testkit::pcd9::kDxt1;
    t.width = 8;
    t.height = 8;
    t.levelCount = 4;
    t.pixels = testkit::pcd9PatternPixels(t, 3);
    return t;
}

testkit::DrmSection shapesModel() {
    testkit::RenderModel m;
    m.indices = {0, 1, 2, 0, 1, 2, 0, 2, 3};
    m.batches = {batch({{0, 0, 0, 0}, {4, 0, 1, 0}, {0, 4, 0, 1}}),
                 batch({{6, 0, 0, 0}, {8, 0, 1, 0}, {8, 4, 1, 1}, {6, 4, 0, 1}})};
    m.groups = {testkit::ModelGroup{.firstIndex = 0, .triangles = 1, .materialSlot = 0},
                testkit::ModelGroup{.firstIndex = 3, .triangles = 2, .materialSlot = 1}};
    m.materials = std::vector<uint32_t>{kTexturedMaterial, kPlainMaterial};
    m.textures = std::vector<uint32_t>{kBgraId};
    return testkit::writeRenderModel(kModelId, m).section;
}

testkit::DrmFile shapesFile(const std::vector<std::string>& dependencies) {
    testkit::Pcd9Texture bgra;
    bgra.width = 2;
    bgra.height = 2;
    for (const auto& texel : kBgraTexels)
        bgra.pixels.insert(bgra.pixels.end(), {texel[2], texel[1], texel[0], texel[3]}); // stored B, G, R, A
    testkit::Pcd9Texture paletted;
    paletted.width = 4;
    paletted.height = 2;
    paletted.palette = 1;
    paletted.pixels = testkit::pcd9PatternPixels(paletted);

    testkit::DrmFile file;
    file.dependencies = dependencies;
    file.sections.push_back(texture(kBgraId, bgra));
    file.sections.push_back(texture(kDxt1Id, dxt1Texture()));
    file.sections.push_back(texture(kPalettedId, paletted));
    file.sections.push_back(testkit::textureSection(kShortId, std::vector<uint8_t>(16, 0x50)));
    file.sections.push_back(testkit::drawMaterialSection(
        kTexturedMaterial, {.references = {{.texture = kBgraId, .param = 1, .sampler = 0}}}));
    file.sections.push_back(testkit::drawMaterialSection(kPlainMaterial, {}));
    file.sections.push_back(shapesModel());
    testkit::DrmSection general;
    general.id = 7;
    general.data = std::vector<uint8_t>(12, 0);
    file.sections.push_back(std::move(general));
    return file;
}

testkit::DrmFile shapesUnit(const std::vector<std::string>& dependencies) {
    constexpr uint32_t kUnitDataAt = 256, kCellGroupAt = 640, kCellHeaderAt = 704;
    testkit::DrmSection level; // type 0: general
    level.data.assign(768, 0);
    level.localPointers = {{116, kUnitDataAt}, {144, kCellGroupAt}, {kCellGroupAt, kCellHeaderAt}};
    testkit::DrmFile unit = shapesFile(dependencies);
    unit.sections.back() = std::move(level);
    std::rotate(unit.sections.rbegin(), unit.sections.rbegin() + 1, unit.sections.rend());
    return unit;
}

void writeBigfile(const std::filesystem::path& dir, std::vector<testkit::ArchiveRecord> records) {
    testkit::writeArchive(dir / "bigfile.000", std::move(records));
}

} // namespace qz::tools::asset::test
