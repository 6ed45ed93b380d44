#include "formats/anim/Blend.h"

#include "formats/anim/Rotation.h"

#include <algorithm>

namespace qz::anim {

BonePose blendBonePose(const BonePose& a, const BonePose& b, float t) {
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    BonePose out;
    out.rotation = rotationVectorFromQuat(
        glm::slerp(quatFromRotationVector(a.rotation), quatFromRotationVector(b.rotation), t));
    out.scale = b.scale * t + a.scale * (1.0f - t);
    out.translation = b.translation * t + a.translation * (1.0f - t);
    return out;
}

void blendPoses(const BonePose* a, size_t na, const BonePose* b, size_t nb, BonePose* out,
                size_t nout, float t) {
    const size_t n = std::min({na, nb, nout});
    for (size_t i = 0; i < n; ++i) out[i] = blendBonePose(a[i], b[i], t);
}

} // namespace qz::anim
