// Skinning of a mesh's vertices by its skin weights.
#include "scene/model/Mesh.h"

#include <cmath>

namespace qz::scene {
namespace {

/// m × (p, 1), summed as (c0·x + c1·y) + (c2·z + c3).
glm::vec3 transformPoint(const glm::mat4& m, glm::vec3 p) {
    return (glm::vec3(m[0]) * p.x + glm::vec3(m[1]) * p.y) + (glm::vec3(m[2]) * p.z + glm::vec3(m[3]));
}

/// The upper 3x3 of `m` times `v`, scaled to unit length unless it is zero.
glm::vec3 transformDirection(const glm::mat4& m, glm::vec3 v) {
    const glm::vec3 r = glm::vec3(m[0]) * v.x + glm::vec3(m[1]) * v.y + glm::vec3(m[2]) * v.z;
    const float length = std::sqrt((r.y * r.y + r.x * r.x) + r.z * r.z);
    return length > 0.0f ? r / length : r;
}

void transformVertex(const glm::mat4& m, Vertex& v) {
    v.position = transformPoint(m, v.position);
    v.normal = transformDirection(m, v.normal);
    v.tangent = transformDirection(m, v.tangent);
    v.binormal = transformDirection(m, v.binormal);
}

/// The slot of a weight that binds the vertex to one bone alone (a single
/// non-zero weight of 255 on a bone below `count`), or -1.
int singleBoneSlot(const SkinWeight& w, size_t count) {
    int slot = -1;
    for (int s = 0; s < 4; ++s) {
        if (w.weights[s] == 0) continue;
        if (slot >= 0) return -1;
        slot = s;
    }
    if (slot < 0 || w.weights[slot] != 255 || w.bones[slot] >= count) return -1;
    return slot;
}

/// The per-call cache of model × skin[bone] for single-bone vertices.
class BoneProducts {
public:
    BoneProducts(const glm::mat4* skin, size_t count, const glm::mat4& model)
        : skin_(skin), model_(model), products_(count), ready_(count, 0) {}

    const glm::mat4& of(size_t bone) {
        if (!ready_[bone]) {
            products_[bone] = model_ * skin_[bone];
            ready_[bone] = 1;
        }
        return products_[bone];
    }

private:
    const glm::mat4* skin_;
    const glm::mat4& model_;
    std::vector<glm::mat4> products_;
    std::vector<uint8_t> ready_;
};

/// model × the weighted mean of the usable slots' skinning matrices, or
/// `model` when no slot is usable.
glm::mat4 blendedMatrix(const SkinWeight& w, const glm::mat4* skin, size_t count,
                        const glm::mat4& model) {
    float total = 0.0f;
    glm::mat4 blend(0.0f);
    for (int s = 0; s < 4; ++s) {
        if (w.weights[s] == 0 || w.bones[s] >= count) continue;
        const float weight = float(w.weights[s]) / 255.0f;
        total += weight;
        blend += weight * skin[w.bones[s]];
    }
    return total > 0.0f ? model * (blend / total) : model;
}

} // namespace

void Mesh::skin(const glm::mat4* skinning, size_t count, std::vector<Vertex>& out,
                const glm::mat4& model) const {
    out = vertices;
    if (count == 0 || skinWeights.size() != vertices.size()) {
        for (Vertex& v : out) transformVertex(model, v);
        return;
    }
    BoneProducts products(skinning, count, model);
    for (size_t i = 0; i < out.size(); ++i) {
        const SkinWeight& w = skinWeights[i];
        const int slot = singleBoneSlot(w, count);
        if (slot >= 0)
            transformVertex(products.of(w.bones[slot]), out[i]);
        else
            transformVertex(blendedMatrix(w, skinning, count, model), out[i]);
    }
}

} // namespace qz::scene
