#pragma once

// Object files for the model loaders: an object with render models of one
// rigid, textured triangle per batch, written by the test kit's object and model
// writers into one section file.

#include "support/anim/Chain.h"
#include "support/archive/Drm.h"
#include "support/scene/ModelFile.h"
#include "support/archive/ObjectData.h"
#include "support/scene/RenderResource.h"
#include "support/scene/VertexFormat.h"

#include <cstdint>
#include <vector>

namespace qz::app::fixtures {

/// A rigid render model of `batches` batches, one triangle each.
inline testkit::RenderModel rigidModel(unsigned batches) {
    namespace role = testkit::vertex_role;
    const testkit::StoredLayout layout{.stride = 20, .elements = {{role::kPosition, 0, 2}, {role::kTexCoord0, 12, 1}}};
    testkit::RenderModel m;
    for (unsigned b = 0; b < batches; ++b) {
        testkit::StoredVertices v(layout, 3);
        for (unsigned i = 0; i < 3; ++i) {
            v.put(i, role::kPosition, testkit::f32s({float(i + b), 1, 2}));
            v.put(i, role::kTexCoord0, testkit::f32s({float(i) / 2, 1}));
        }
        m.batches.push_back({.lodNear = 0, .lodFar = 0, .groupCount = 1, .layout = layout, .vertices = v.bytes,
                             .vertexCount = 3});
        m.groups.push_back({.firstIndex = 3 * b, .triangles = 1});
        for (uint16_t k = 0; k < 3; ++k) m.indices.push_back(k);
    }
    return m;
}

/// A render model of one skinned batch (palette {2, 0}, every vertex on
/// palette entries 0 and 1) and one rigid batch.
inline testkit::RenderModel skinnedModel() {
    namespace role = testkit::vertex_role;
    const testkit::StoredLayout layout{.stride = 28,
                                       .elements = {{role::kPosition, 0, 2},
                                                    {role::kTexCoord0, 12, 1},
                                                    {role::kBlendIndices, 20, 8},
                                                    {role::kBlendWeights, 24, 8}}};
    testkit::StoredVertices v(layout, 3);
    for (unsigned i = 0; i < 3; ++i) {
        v.put(i, role::kPosition, testkit::f32s({float(i), 1, 2}));
        v.put(i, role::kTexCoord0, testkit::f32s({float(i) / 2, 1}));
        v.put(i, role::kBlendIndices, testkit::u8s({0, 1, 0, 0}));
        v.put(i, role::kBlendWeights, testkit::u8s({200, 55, 0, 0}));
    }
    testkit::RenderModel m = rigidModel(2);
    m.flags = testkit::render_resource::kPaletteFlag;
    m.batches[0].palette = {2, 0};
    m.batches[0].layout = layout;
    m.batches[0].vertices = v.bytes;
    return m;
}

/// A chain of three bones over render resource `resource`.
inline testkit::ModelDtp chainOf(uint32_t sectionId, uint32_t resource) {
    testkit::ModelDtp dtp;
    dtp.sectionId = sectionId;
    dtp.resourceId = resource;
    dtp.segments = {{{0, 0, 0}, -1}, {{1, 0, 0}, 0}, {{2, 0, 0}, 1}};
    return dtp;
}

/// An object whose model list names render resources `resources` (one
/// model DTP each, ids 300 up) and whose file holds a rigid render model of
/// `batches` batches for every non-zero resource id.
/// With `skinned`, that resource's model is skinnedModel() with a chain.
inline std::vector<uint8_t> objectFile(const std::vector<uint32_t>& resources, unsigned batches = 2,
                                       uint32_t skinned = 0) {
    testkit::ObjectData object;
    for (size_t i = 0; i < resources.size(); ++i) object.models.push_back({uint32_t(300 + i), resources[i]});
    testkit::DrmFile file = testkit::objectDrm(object);
    testkit::ModelFile model;
    for (uint32_t id : resources)
        if (id != 0) model.models.push_back({id, id == skinned ? skinnedModel() : rigidModel(batches)});
    if (skinned != 0) model.chains.push_back(chainOf(600, skinned));
    testkit::DrmFile models = testkit::composeModelFile(model);
    for (testkit::DrmSection& section : models.sections) file.sections.push_back(std::move(section));
    return testkit::writeDrm(file);
}

} // namespace qz::app::fixtures
