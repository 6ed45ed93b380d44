#pragma once

// Object files for the model loaders: an object with render models of one
// rigid triangle per batch, written by the test kit's object and model
// writers into one section file.

#include "support/Drm.h"
#include "support/ModelFile.h"
#include "support/ObjectData.h"
#include "support/RenderResource.h"
#include "support/VertexFormat.h"

#include <cstdint>
#include <vector>

namespace qz::app::fixtures {

/// A rigid render model of `batches` batches, one triangle each.
inline testkit::RenderModel rigidModel(unsigned batches) {
    const testkit::StoredLayout layout{.stride = 12, .elements = {{testkit::vertex_role::kPosition, 0, 2}}};
    testkit::RenderModel m;
    for (unsigned b = 0; b < batches; ++b) {
        testkit::StoredVertices v(layout, 3);
        for (unsigned i = 0; i < 3; ++i) v.put(i, testkit::vertex_role::kPosition, testkit::f32s({float(i + b), 1, 2}));
        m.batches.push_back({.lodNear = 0, .lodFar = 0, .groupCount = 1, .layout = layout, .vertices = v.bytes,
                             .vertexCount = 3});
        m.groups.push_back({.firstIndex = 3 * b, .triangles = 1});
        for (uint16_t k = 0; k < 3; ++k) m.indices.push_back(k);
    }
    return m;
}

/// An object whose model list names render resources `resources` (one
/// model DTP each, ids 300 up) and whose file holds a rigid render model of
/// `batches` batches for every non-zero resource id.
inline std::vector<uint8_t> objectFile(const std::vector<uint32_t>& resources, unsigned batches = 2) {
    testkit::ObjectData object;
    for (size_t i = 0; i < resources.size(); ++i) object.models.push_back({uint32_t(300 + i), resources[i]});
    testkit::DrmFile file = testkit::objectDrm(object);
    testkit::ModelFile model;
    for (uint32_t id : resources)
        if (id != 0) model.models.push_back({id, rigidModel(batches)});
    testkit::DrmFile models = testkit::composeModelFile(model);
    for (testkit::DrmSection& section : models.sections) file.sections.push_back(std::move(section));
    return testkit::writeDrm(file);
}

} // namespace qz::app::fixtures
