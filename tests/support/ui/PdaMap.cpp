#include "support/ui/PdaMap.h"

#include <cstring>

namespace qz::testkit {
namespace {

void putU32(std::vector<uint8_t>& d, size_t at, uint32_t v) { std::memcpy(d.data() + at, &v, 4); }
void putF32(std::vector<uint8_t>& d, size_t at, float v) { std::memcpy(d.data() + at, &v, 4); }

} // namespace

DrmFile pdaMapDrm(const PdaMapSpec& spec) {
    DrmSection head;
    head.type = 13;
    head.id = 1;
    head.data.assign(4, 0);
    head.crossPointers.push_back({0, 1, 0});

    DrmSection body;
    body.type = 0;
    body.id = 2;
    const uint32_t vertexAt = 76;
    const uint32_t triangleAt = vertexAt + 16 * uint32_t(spec.vertices.size());
    body.data.assign(triangleAt + 20 * spec.triangles.size(), 0);
    for (int i = 0; i < 3; ++i) {
        putF32(body.data, 4 * size_t(i), spec.corner0[size_t(i)]);
        putF32(body.data, 16 + 4 * size_t(i), spec.corner1[size_t(i)]);
    }
    putU32(body.data, 68, uint32_t(spec.triangles.size()));
    putU32(body.data, 72, uint32_t(spec.vertices.size()));
    body.localPointers = {{48, vertexAt}, {52, triangleAt}};
    for (size_t v = 0; v < spec.vertices.size(); ++v)
        for (size_t k = 0; k < 3; ++k) putF32(body.data, vertexAt + 16 * v + 4 * k, spec.vertices[v][k]);
    for (size_t t = 0; t < spec.triangles.size(); ++t)
        for (size_t k = 0; k < 3; ++k) putU32(body.data, triangleAt + 20 * t + 4 * k, spec.triangles[t][k]);
    DrmFile file;
    file.sections = {head, body};
    return file;
}

std::vector<uint8_t> pdaMapFile(const PdaMapSpec& spec) { return writeDrm(pdaMapDrm(spec)); }

} // namespace qz::testkit
