#include "support/fx/FxFilter.h"

#include "support/archive/Bytes.h"

namespace qz::testkit {
namespace {

template <size_t N>
void putArray(Bytes& b, size_t at, const std::array<uint8_t, N>& values) {
    for (size_t i = 0; i < N; ++i) b.putU8(at + i, values[i]);
}

template <size_t N>
void pattern(std::array<uint8_t, N>& values, unsigned seed) {
    for (size_t i = 0; i < N; ++i) values[i] = uint8_t(i * 13 + i / 256 + seed);
}

} // namespace

std::vector<uint8_t> writeFilterResource(const FilterResourceRecord& r) {
    Bytes b(std::vector<uint8_t>(12736, r.filler));
    putArray(b, 0, r.sceneMatrix);
    putArray(b, 2304, r.blurMatrix);
    putArray(b, 4608, r.dofCurve);
    b.putF32(4864, r.blurRadius).putF32(4868, r.blurAmount).putU32(4872, r.tint);
    b.putU8(4876, r.dofOn).putU8(4877, r.sceneMatrixOn).putU8(4878, r.colourOn);
    b.putF32(4880, r.dofNear).putF32(4884, r.dofFar);
    putArray(b, 9792, r.finishMatrix);
    b.putF32(12096, r.finishBlur).putF32(12100, r.finishAmount);
    b.putU8(12104, r.finishHasMatrix).putU8(12105, r.finishOn).putU8(12106, r.finishWeighted);
    b.putU32(12128, r.noiseColour).putU32(12132, uint32_t(r.noiseAlpha)).putU32(12136, uint32_t(r.noiseCells));
    b.putU8(12144, r.noiseOn);
    for (size_t k = 0; k < r.feedback.size(); ++k) b.putF32(12148 + 4 * k, r.feedback[k]);
    b.putU32(12176, r.feedbackColour).putU8(12180, r.feedbackOn);
    b.putU8(12196, r.shadeOn).putU32(12200, r.shadeColour);
    b.putF32(12204, r.fogStartOffset).putF32(12208, r.fogEndOffset);
    putArray(b, 12212, r.shadeCurve);
    std::vector<uint8_t> out = std::move(b).data();
    out.resize(r.size, r.filler);
    return out;
}

DrmSection filterResourceSection(const FilterResourceRecord& record, uint32_t id) {
    DrmSection s;
    s.type = 7;
    s.id = id;
    s.data = writeFilterResource(record);
    return s;
}

FilterResourceRecord patternedFilterResource() {
    FilterResourceRecord r;
    pattern(r.sceneMatrix, 1);
    pattern(r.blurMatrix, 2);
    pattern(r.dofCurve, 3);
    pattern(r.finishMatrix, 4);
    pattern(r.shadeCurve, 5);
    r.blurRadius = 2.5f;
    r.blurAmount = 0.75f;
    r.tint = 0xFF102030u;
    r.dofOn = 2;
    r.sceneMatrixOn = 1;
    r.colourOn = 0x80;
    r.dofNear = 12.0f;
    r.dofFar = 340.0f;
    r.finishBlur = 1.5f;
    r.finishAmount = 0.25f;
    r.finishHasMatrix = 1;
    r.finishOn = 3;
    r.finishWeighted = 1;
    r.noiseColour = 0xAA445566u;
    r.noiseAlpha = 200;
    r.noiseCells = -7;
    r.noiseOn = 1;
    r.feedback = {0.9f, 0.4f, 1.25f, 1.01f, 0.99f, -0.5f};
    r.feedbackColour = 0x11223344u;
    r.feedbackOn = 1;
    r.shadeOn = 1;
    r.shadeColour = 0x80A0B0C0u;
    r.fogStartOffset = -100.0f;
    r.fogEndOffset = 250.0f;
    return r;
}

} // namespace qz::testkit
