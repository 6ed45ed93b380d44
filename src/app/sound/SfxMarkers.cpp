#include "app/sound/SfxMarkers.h"

#include "audio/SoundPlex.h"
#include "vrx/FormatError.h"

#include <bit>
#include <cmath>

namespace qz::app {
namespace {

using vrx::Pointer;

constexpr uint32_t kMaxCount = 256;
constexpr uint32_t kMaxRefWord = 0x0100FFFFu;

Pointer at(Pointer p, uint32_t offset) { return {p.section, p.offset + offset}; }
uint32_t word(const vrx::Drm& drm, Pointer p) { return audio::readPlexU32(drm, p); }
float real(const vrx::Drm& drm, Pointer p) { return std::bit_cast<float>(word(drm, p)); }

SfxMarkerRef readRef(audio::SoundPlexReader& reader, Pointer r) {
    const vrx::Drm& drm = reader.drm;
    SfxMarkerRef ref;
    const uint32_t flags = word(drm, r);
    ref.mode = uint8_t(flags >> 1 & 3);
    ref.action = uint8_t(flags >> 3 & 15);
    ref.radius = real(drm, at(r, 4));
    ref.repeat = (word(drm, at(r, 12)) & 1) != 0;
    const uint32_t w = word(drm, at(r, 16));
    if (ref.action >= 2) {
        ref.musicVar = uint8_t(w);
        ref.musicValue = uint8_t(w >> 8);
        return ref;
    }
    if (w > kMaxRefWord) throw vrx::FormatError("sfxmarker: sound refs");
    const uint32_t n = w >> 16;
    if (n == 0) return ref;
    const Pointer indices = reader.requirePointer(at(r, 20));
    for (uint32_t k = 0; k < n; ++k) ref.soundIndices.push_back(int32_t(word(drm, at(indices, 4 * k))));
    return ref;
}

SfxMarker readMarker(audio::SoundPlexReader& reader, Pointer m) {
    const vrx::Drm& drm = reader.drm;
    SfxMarker marker;
    marker.position = {real(drm, m), real(drm, at(m, 4)), real(drm, at(m, 8))};
    marker.id = word(drm, at(m, 32));
    const uint32_t soundCount = word(drm, at(m, 44));
    const uint32_t refCount = word(drm, at(m, 48));
    if (soundCount > kMaxCount || refCount > kMaxCount) throw vrx::FormatError("sfxmarker: counts");
    if (soundCount != 0) {
        const Pointer slots = reader.requirePointer(at(m, 40));
        for (uint32_t s = 0; s < soundCount; ++s) {
            const Pointer slot = at(slots, 4 * s);
            word(drm, slot); // the slot itself lies in its section
            if (const std::optional<Pointer> node = reader.pointerAt(slot))
                marker.sounds.push_back(audio::parseNode(reader, *node, 0));
            else
                marker.sounds.emplace_back();
        }
    }
    if (refCount != 0) {
        const Pointer refs = reader.requirePointer(at(m, 56));
        for (uint32_t j = 0; j < refCount; ++j) marker.refs.push_back(readRef(reader, at(refs, 24 * j)));
    }
    return marker;
}

bool contains(const SfxMarkerRef& ref, const SfxMarker& marker, glm::vec3 local) {
    const glm::vec3 d = local - marker.position;
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return ref.radius >= distance;
}

} // namespace

std::vector<SfxMarker> readSfxMarkers(const vrx::Drm& drm) {
    std::vector<SfxMarker> markers;
    if (drm.sections.empty()) return markers;
    audio::SoundPlexReader reader(drm);
    const std::optional<Pointer> block = reader.pointerAt({0, 116});
    if (!block) return markers;
    const uint32_t count = word(drm, at(*block, 172));
    if (count == 0) return markers;
    const Pointer list = reader.requirePointer(at(*block, 176));
    for (uint32_t i = 0; i < count; ++i) markers.push_back(readMarker(reader, reader.requirePointer(at(list, 4 * i))));
    return markers;
}

std::vector<std::vector<SfxRefState>> makeSfxRefStates(const std::vector<SfxMarker>& markers) {
    std::vector<std::vector<SfxRefState>> states;
    states.reserve(markers.size());
    for (const SfxMarker& m : markers) states.emplace_back(m.refs.size());
    return states;
}

std::vector<std::pair<size_t, size_t>> scanSfxMarkers(std::vector<std::vector<SfxRefState>>& states,
                                                      const std::vector<SfxMarker>& markers, glm::vec3 local) {
    std::vector<std::pair<size_t, size_t>> fired;
    const size_t count = std::min(states.size(), markers.size());
    for (size_t i = 0; i < count; ++i) {
        const SfxMarker& marker = markers[i];
        const size_t refs = std::min(states[i].size(), marker.refs.size());
        for (size_t j = 0; j < refs; ++j) {
            const SfxMarkerRef& ref = marker.refs[j];
            SfxRefState& s = states[i][j];
            bool fires = false;
            if (s.visited == 0) {
                s.visited = 1;
                if (ref.mode == 0) {
                    fired.emplace_back(i, j);
                    continue;
                }
                s.inside = contains(ref, marker, local) ? 1 : 0;
                fires = ref.mode == 1 && s.inside;
            } else {
                if (ref.mode == 0) continue;
                if (!ref.repeat && s.fireCount != 0) continue;
                const uint8_t now = contains(ref, marker, local) ? 1 : 0;
                const uint8_t before = s.inside;
                s.inside = now;
                fires = now != before && (ref.mode == 2) != (now == 1);
            }
            if (!fires) continue;
            s.fireCount = s.fireCount + 1 >= 64 ? 1 : uint8_t(s.fireCount + 1);
            fired.emplace_back(i, j);
        }
    }
    return fired;
}

std::string barkName(const std::string& streamName) {
    static constexpr std::string_view kPrefix = "vo\\enemy\\";
    if (streamName.size() < 9 || !streamName.starts_with(kPrefix)) return {};
    const size_t slash = streamName.rfind('\\');
    const std::string file = streamName.substr(slash + 1);
    const size_t first = file.find('_');
    if (first == std::string::npos) return {};
    const size_t second = file.find('_', first + 1);
    if (second == std::string::npos) return {};
    const size_t third = file.find('_', second + 1);
    if (third == std::string::npos) return {};
    std::string name = file.substr(second + 1, third - second - 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return name;
}

std::string streamNameOf(const audio::SoundNode& node) {
    if (node.kind == audio::SoundNode::Stream) return node.name;
    for (const audio::SoundNode& child : node.children) {
        if (child.kind == audio::SoundNode::Stream && !child.name.empty()) return child.name;
        std::string below = streamNameOf(child);
        if (!below.empty()) return below;
    }
    return {};
}

} // namespace qz::app
