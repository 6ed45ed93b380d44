#include "NaiveMixer.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qz::audio::test {

void NaiveMixer::mix(std::vector<double>& out, size_t frames) {
    out.assign(2 * frames, 0.0);
    glm::dvec3 right = glm::cross(forward, up);
    right = glm::length(right) > 1e-6 ? glm::normalize(right) : glm::dvec3(1, 0, 0);
    for (NaiveVoice& v : voices) {
        if (v.finished) continue;
        const Pcm& p = *v.pcm;
        const size_t C = p.channels, N = p.samples.size() / C;
        double g = v.volume * busGain[v.bus], pan = v.pan;
        if (v.positional) {
            const glm::dvec3 offset = v.position - listener;
            const double d = glm::length(offset);
            const double M = std::max(v.minDistance, v.maxDistance);
            double D = std::clamp(d, v.minDistance, M);
            if (D < 1e-6) D = M < 1e-6 ? M : 1e-6;
            g *= D == 0 ? 0 : v.minDistance / D;
            if (d > 1e-4) pan += glm::dot(offset / d, right);
        }
        pan = std::clamp(pan, -1.0, 1.0);
        double lg, rg;
        if (C == 1) {
            lg = g * std::cos((1 + pan) * std::numbers::pi / 4);
            rg = g * std::sin((1 + pan) * std::numbers::pi / 4);
        } else {
            lg = g * std::min(1 - pan, 1.0);
            rg = g * std::min(1 + pan, 1.0);
        }
        const double step = double(p.sampleRate) * double(float(v.pitch)) / sampleRate;
        size_t E = N;
        if (v.loop && p.loopEnd > 0 && size_t(p.loopEnd) < N) E = size_t(p.loopEnd);
        const size_t S = p.loopStart >= 0 && size_t(p.loopStart) < E ? size_t(p.loopStart) : 0;
        for (size_t i = 0; i < frames; ++i) {
            if (v.cursor >= double(E)) {
                if (!v.loop) {
                    v.finished = true;
                    break;
                }
                v.cursor = double(S) + std::fmod(v.cursor - double(E), double(E - S));
            }
            const size_t i0 = size_t(v.cursor);
            size_t i1 = i0 + 1;
            if (i1 >= E) i1 = v.loop ? S : i0;
            const double f = v.cursor - double(i0);
            double ls = 0, rs = 0;
            for (size_t c = 0; c < std::min<size_t>(C, 12); ++c) {
                const double x0 = p.samples[i0 * C + c], x1 = p.samples[i1 * C + c];
                const double s = ((x1 - x0) * f + x0) / 32768.0;
                const double cl = c < p.volL.size() ? p.volL[c] : (C == 1 || c % 2 == 0) ? 1 : 0;
                const double cr = c < p.volR.size() ? p.volR[c] : (C == 1 || c % 2 == 1) ? 1 : 0;
                ls += cl * s;
                rs += cr * s;
            }
            out[2 * i] += ls * lg;
            out[2 * i + 1] += rs * rg;
            v.cursor += step;
        }
    }
}

} // namespace qz::audio::test
