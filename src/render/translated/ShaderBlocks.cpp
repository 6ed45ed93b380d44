#include "render/translated/ShaderBlocks.h"

namespace qz::render {

void drawConstants(QzObject& out, const glm::mat4& viewProjection, const glm::mat4& model,
                   uint64_t lightSet, float opacity) {
    const glm::mat4 mvp = viewProjection * model;
    for (int c = 0; c < 4; ++c) {
        out.v[c] = mvp[c];
        out.v[4 + c] = model[c];
    }
    out.lightSet = glm::uvec2(uint32_t(lightSet), uint32_t(lightSet >> 32));
    out.opacity = opacity;
}

} // namespace qz::render
