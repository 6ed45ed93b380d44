#pragma once

#include "formats/anim/Pose.h"

#include <cstddef>

namespace qz::anim {

/// `a` blended towards `b` by weight `t`: `a` when t ≤ 0, `b` when t ≥ 1;
/// otherwise the rotations are slerped as quaternions (the short way) and
/// scale and translation are mixed linearly.
BonePose blendBonePose(const BonePose& a, const BonePose& b, float t);

/// Blends the first min(na, nb, nout) bones of `a` and `b` by weight `t`
/// (as blendBonePose) into `out`, which may be `a` or `b`. Entries of `out`
/// beyond that count are left untouched.
void blendPoses(const BonePose* a, size_t na, const BonePose* b, size_t nb, BonePose* out,
                size_t nout, float t);

} // namespace qz::anim
