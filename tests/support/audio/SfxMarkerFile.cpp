#include "support/audio/SfxMarkerFile.h"

namespace qz::testkit {
namespace {

void writeRef(PlexBuilder& b, uint32_t at, const SfxRefSpec& r) {
    b.u32(at, r.mode << 1 | r.action << 3);
    b.f32(at + 4, r.radius);
    b.u32(at + 12, r.repeat ? 1 : 0);
    if (r.action >= 2) {
        b.u32(at + 16, r.word.value_or(uint32_t(r.musicVar) | uint32_t(r.musicValue) << 8));
        return;
    }
    b.u32(at + 16, r.word.value_or(uint32_t(r.indices.size()) << 16));
    if (r.indices.empty()) return;
    const uint32_t list = b.alloc(4 * r.indices.size());
    for (size_t k = 0; k < r.indices.size(); ++k) b.u32(list + uint32_t(4 * k), uint32_t(r.indices[k]));
    b.pointer(at + 20, list);
}

uint32_t writeMarker(PlexBuilder& b, const SfxMarkerSpec& m) {
    const uint32_t at = b.alloc(64);
    b.f32(at, m.position.x);
    b.f32(at + 4, m.position.y);
    b.f32(at + 8, m.position.z);
    b.u32(at + 32, m.id);
    b.u32(at + 44, m.soundCount.value_or(uint32_t(m.sounds.size())));
    b.u32(at + 48, m.refCount.value_or(uint32_t(m.refs.size())));
    if (!m.sounds.empty()) {
        const uint32_t slots = b.alloc(4 * m.sounds.size());
        for (size_t s = 0; s < m.sounds.size(); ++s)
            if (m.sounds[s]) b.pointer(slots + uint32_t(4 * s), (*m.sounds[s])(b));
        b.pointer(at + 40, slots);
    }
    if (!m.refs.empty()) {
        const uint32_t refs = b.alloc(24 * m.refs.size());
        for (size_t j = 0; j < m.refs.size(); ++j) writeRef(b, refs + uint32_t(24 * j), m.refs[j]);
        b.pointer(at + 56, refs);
    }
    return at;
}

} // namespace

DrmFile sfxMarkerFile(const std::vector<SfxMarkerSpec>& markers, std::vector<DrmSection> extra) {
    PlexBuilder b;
    b.alloc(120); // the general section's slot 116
    const uint32_t block = b.alloc(180);
    b.pointer(116, block);
    b.u32(block + 172, uint32_t(markers.size()));
    if (!markers.empty()) {
        const uint32_t list = b.alloc(4 * markers.size());
        for (size_t i = 0; i < markers.size(); ++i) b.pointer(list + uint32_t(4 * i), writeMarker(b, markers[i]));
        b.pointer(block + 176, list);
    }
    DrmFile file;
    DrmSection general;
    general.type = 0;
    general.id = 1;
    general.data = b.data;
    general.localPointers = b.locals;
    general.crossPointers = b.cross;
    file.sections.push_back(std::move(general));
    for (DrmSection& s : extra) file.sections.push_back(std::move(s));
    return file;
}

} // namespace qz::testkit
