// Screen-filter composition of the effect runtime.

#include "fx/frame/FilterAccumulator.h"
#include "fx/Runtime.h"
#include "render/ScreenFilter.h"

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace qz::fx {

namespace {

constexpr size_t kMatrix = FilterResource::kMatrixBytes;

glm::vec3 rgb(uint32_t c) { return glm::vec3(float(c & 0xFF), float((c >> 8) & 0xFF), float((c >> 16) & 0xFF)); }

/// The sums of one composition.
struct Sums {
    std::array<float, kMatrix> scene{};
    std::array<float, kMatrix> blur{};
    std::array<float, kMatrix> finish{};
    std::array<float, 256> dofCurve{};
    float colourWeight = 0, sceneWeight = 0, dofWeight = 0, finishWeight = 0, feedbackWeight = 0, noiseWeight = 0;
    float blurAmount = 0, blurRadius = 0;
    glm::vec3 tint{0.0f};
    float dofNear = 0, dofFar = 0;
    float finishAmount = 0, finishBlur = 0;
    std::array<float, 6> feedback{};
    glm::vec3 feedbackColour{0.0f};
    float noiseAlpha = 0, noiseCells = 0;
    glm::vec3 noiseColour{0.0f};
};

void addMatrix(std::array<float, kMatrix>& into, const std::array<uint8_t, kMatrix>& from, float l) {
    for (size_t i = 0; i < kMatrix; ++i) into[i] += float(from[i]) * l;
}

// Level x `amount` on the three diagonal curves (input = output).
void addDiagonal(std::array<float, kMatrix>& into, float amount) {
    for (size_t c = 0; c < 3; ++c)
        for (size_t i = 0; i < 256; ++i) into[c * 768 + c * 256 + i] += float(i) * amount;
}

void addResource(Sums& s, const FilterResource& r, float l) {
    if (r.feedbackOn) {
        s.feedbackWeight += l;
        for (size_t i = 0; i < 6; ++i) s.feedback[i] += r.feedback[i] * l;
        s.feedbackColour += rgb(r.feedbackColour) / 255.0f * l;
    }
    if (r.noiseOn) {
        s.noiseWeight += l;
        s.noiseAlpha += r.noiseAlpha * l;
        s.noiseCells += r.noiseCells * l;
        s.noiseColour += rgb(r.noiseColour) / 255.0f * l;
    }
    if (r.colourOn) {
        s.colourWeight += l;
        s.blurRadius += r.blurRadius * l;
        s.blurAmount += r.blurAmount * l;
        s.tint += rgb(r.tint) * l;
        addMatrix(s.blur, r.blurMatrix, l);
        if (r.sceneMatrixOn) {
            s.sceneWeight += l;
            addMatrix(s.scene, r.sceneMatrix, l);
        }
        if (r.dofOn) {
            s.dofWeight += l;
            s.dofNear += r.dofNear * l;
            s.dofFar += r.dofFar * l;
            for (size_t i = 0; i < 256; ++i) s.dofCurve[i] += float(r.dofCurve[i]) * l;
        }
    }
    if (r.finishOn) {
        s.finishBlur += r.finishBlur * l;
        s.finishAmount += r.finishAmount * l;
        if (r.finishWeighted) {
            s.finishWeight += l;
            if (r.finishHasMatrix)
                addMatrix(s.finish, r.finishMatrix, l);
            else if (l > 0.0f)
                addDiagonal(s.finish, l);
        }
    }
}

// Rounded (halves away from zero) and clamped to a byte.
uint8_t lutByte(float v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

void writeLut(render::ScreenFilter& out, const Sums& s) {
    const std::array<const std::array<float, kMatrix>*, 3> matrices = {&s.scene, &s.blur, &s.finish};
    for (size_t m = 0; m < 3; ++m)
        for (size_t c = 0; c < 3; ++c)
            for (size_t i = 0; i < 256; ++i) {
                uint8_t* texel = &out.lut[((3 * m + c) * 256 + i) * 4];
                for (size_t o = 0; o < 3; ++o) texel[o] = lutByte((*matrices[m])[c * 768 + o * 256 + i]);
                texel[3] = 255;
            }
    for (size_t i = 0; i < 256; ++i) {
        uint8_t* texel = &out.lut[(9 * 256 + i) * 4];
        texel[0] = texel[1] = texel[2] = lutByte(s.dofCurve[i]);
        texel[3] = 255;
    }
}

void writeOut(render::ScreenFilter& out, const Sums& s, float noiseSeed) {
    out.force = s.sceneWeight > 0.0f;
    out.dof = s.dofWeight > 0.0f;
    out.finishMatrix = s.finishWeight > 0.0f;
    const float untinted = std::max(0.0f, 1.0f - s.colourWeight) * 255.0f;
    for (int c = 0; c < 3; ++c) out.tintA[c] = std::min(255.0f, s.tint[c] + untinted) / 255.0f;
    out.alphaA = std::min(1.0f, s.blurAmount);
    out.blurA = std::min(4.0f, s.blurRadius);
    if (s.dofWeight > 0.0f && s.dofFar != s.dofNear) {
        out.dofScale = s.dofWeight / (s.dofFar - s.dofNear);
        out.dofBias = -s.dofNear / (s.dofFar - s.dofNear);
    }
    out.amountC = std::min(2.0f, s.finishAmount) * 0.5f;
    out.blurC = std::min(4.0f, s.finishBlur);
    if (s.feedbackWeight > 0.0f) {
        const float g = std::max(0.0f, 1.0f - s.feedbackWeight);
        out.feedbackKeep = std::min(1.0f, s.feedback[0] + g);
        out.feedbackAmount = std::min(1.0f, s.feedback[1]);
        out.feedbackBlur = std::min(4.0f, s.feedback[2]);
        out.feedbackZoomX = std::min(4.0f, s.feedback[3] + g);
        out.feedbackZoomY = std::min(4.0f, s.feedback[4] + g);
        out.feedbackAngle = std::clamp(s.feedback[5], -1.0f, 1.0f);
        out.feedbackColor = s.feedbackColour / s.feedbackWeight;
    }
    if (s.noiseAlpha > 0.0f) {
        out.noiseAlpha = std::min(255.0f, s.noiseAlpha) / 255.0f;
        out.noiseCells = std::min(255.0f, s.noiseCells);
        out.noiseColor = glm::min(glm::vec3(1.0f), s.noiseColour / s.noiseWeight);
        out.noiseSeed = noiseSeed;
    }
    writeLut(out, s);
}

// The instance's weight from its age, life and fade frames.
float instanceWeight(const FilterInstance& f) {
    const int fadeIn = std::max<int>(0, f.def->fadeInFrames);
    if (f.age < 2 * fadeIn) return float(f.age) / float(2 * fadeIn);
    if (f.life >= 0 && f.age > f.life) {
        const int fadeOut = f.def->fadeOutFrames;
        return fadeOut > 0 ? std::max(0.0f, 1.0f - float(f.age - f.life) / float(2 * fadeOut)) : 0.0f;
    }
    return 1.0f;
}

void flatTint(render::ScreenFilter& out, uint32_t colour, float w) {
    const uint32_t alpha = colour >> 24;
    const float a = w * float(alpha) / 128.0f;
    const glm::vec3 c = rgb(colour) / 255.0f;
    if (alpha == 0x80) {
        out.addTint += c * a;
    } else if (a > 0.0f) {
        const float k = std::min(a, 1.0f);
        out.alphaTint = c * k + out.alphaTint * (1.0f - k);
        out.alphaTintAmount = 1.0f - (1.0f - out.alphaTintAmount) * (1.0f - k);
    }
}

} // namespace

void Runtime::composeScreenFilter(glm::vec3 eye, glm::vec3 focus, render::ScreenFilter& out,
                                  const glm::mat4* viewProjection, const std::function<bool(glm::vec3)>& visible,
                                  std::span<const WeightedFilter> extras, FilterAccumulator* accumulator) {
    out = render::ScreenFilter{};
    out.tintA = glm::vec3(1.0f);
    out.feedbackKeep = out.feedbackZoomX = out.feedbackZoomY = 1.0f;
    out.feedbackColor = glm::vec3(1.0f);
    out.noiseColor = glm::vec3(1.0f);
    if (filters_.empty() && extras.empty()) return;

    Sums s;
    for (FilterInstance& f : filters_) {
        const FilterDef& d = *f.def;
        const float w = instanceWeight(f);
        if (!d.resource) {
            flatTint(out, d.colour, w);
            continue;
        }
        float strength = w * d.intensity;
        if (d.radius > 0.0f) {
            const glm::vec3 p = eye * (1.0f - d.falloffBlend) + focus * d.falloffBlend;
            const glm::vec3 delta = p - f.position;
            strength *= std::max(0.0f, 1.0f - glm::dot(delta, delta) / (d.radius * d.radius));
        }
        if (d.screenRadius != 0.0f) {
            if (!viewProjection) continue;
            const glm::vec4 clip = *viewProjection * glm::vec4(f.position, 1.0f);
            if (!(clip.w > 16.0f)) continue;
            const float x = clip.x / clip.w;
            const float y = clip.y / clip.w;
            strength *= std::max(0.0f, 1.0f - (std::sqrt(x * x + y * y) / 0.65f) / d.screenRadius);
            const bool seen = !visible || visible(f.position);
            f.occlusion = std::clamp(f.occlusion + (seen ? -0.125f : 0.125f), 0.0f, 1.0f);
            strength *= 1.0f - f.occlusion;
        }
        if (strength > 0.0f) {
            addResource(s, *d.resource, strength);
            if (accumulator && d.resource->shadeOn) accumulator->add(*d.resource, strength);
        }
    }
    for (const WeightedFilter& extra : extras)
        if (extra.resource && extra.weight > 0.0f) addResource(s, *extra.resource, extra.weight);

    if (const float fill = 1.0f - s.sceneWeight; fill > 0.0f) addDiagonal(s.scene, fill);
    if (const float fill = 1.0f - s.colourWeight; fill > 0.0f) addDiagonal(s.blur, fill);
    if (const float fill = 1.0f - s.finishWeight; fill > 0.0f) addDiagonal(s.finish, fill);
    const float seed = filters_.empty() ? 0.0f : float(filters_.front().age % 997);
    writeOut(out, s, seed);
}

} // namespace qz::fx
