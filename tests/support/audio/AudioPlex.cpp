#include "support/audio/AudioPlex.h"

#include <bit>
#include <cstring>

namespace qz::testkit {

PlexBuilder::PlexBuilder() { alloc(8); }

uint32_t PlexBuilder::alloc(size_t bytes) {
    const auto at = uint32_t(data.size());
    data.resize(data.size() + ((bytes + 3) & ~size_t(3)), 0);
    return at;
}

void PlexBuilder::u32(uint32_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) data.at(at + i) = uint8_t(value >> (8 * i));
}
void PlexBuilder::f32(uint32_t at, float value) { u32(at, std::bit_cast<uint32_t>(value)); }
void PlexBuilder::u8(uint32_t at, uint8_t value) { data.at(at) = value; }
void PlexBuilder::pointer(uint32_t slot, uint32_t target) { locals.emplace_back(slot, target); }
void PlexBuilder::crossPointer(uint32_t slot, uint32_t section, uint32_t target) {
    cross.push_back({slot, section, target});
}

uint32_t PlexBuilder::node(uint32_t kind, std::optional<uint32_t> dataAt) {
    const uint32_t at = alloc(8);
    u32(at, kind);
    if (dataAt) pointer(at + 4, *dataAt);
    return at;
}

uint32_t PlexBuilder::node(uint32_t kind, size_t dataBytes, uint32_t& dataOffset) {
    dataOffset = alloc(dataBytes);
    return node(kind, dataOffset);
}

uint32_t PlexBuilder::silence(float seconds) {
    uint32_t d;
    const uint32_t n = node(plex::kSilence, 4, d);
    f32(d, seconds);
    return n;
}

uint32_t PlexBuilder::wave(uint32_t soundId) {
    uint32_t d;
    const uint32_t n = node(plex::kWave, 4, d);
    u32(d, soundId);
    return n;
}

uint32_t PlexBuilder::reference(uint32_t soundId) {
    uint32_t d;
    const uint32_t n = node(plex::kReference, 4, d);
    u32(d, soundId);
    return n;
}

uint32_t PlexBuilder::stream(const std::string& name, uint32_t volumeWord) {
    const uint32_t text = alloc(name.size() + 1);
    std::memcpy(data.data() + text, name.data(), name.size());
    uint32_t d;
    const uint32_t n = node(plex::kStream, 8, d);
    pointer(d, text);
    u32(d + 4, volumeWord);
    return n;
}

uint32_t PlexBuilder::assignment(std::optional<uint32_t> child, const PlexAssignmentSpec& spec) {
    uint32_t d;
    const uint32_t n = node(plex::kAssignment, 68, d);
    if (child) pointer(d, *child);
    f32(d + 4, spec.seconds);
    f32(d + 8, spec.secondsVariation);
    f32(d + 12, spec.volume);
    f32(d + 16, spec.volumeVariation);
    f32(d + 56, spec.maxDistance);
    u32(d + 64, spec.category);
    return n;
}

uint32_t PlexBuilder::envelope(std::optional<uint32_t> child, const std::vector<PlexCurveSpec>& curves) {
    std::vector<uint32_t> heads;
    for (const PlexCurveSpec& c : curves) {
        const uint32_t head = alloc(8);
        u32(head, c.parameterWord);
        if (c.body) {
            const uint32_t body = alloc(12 + 12 * c.keys.size());
            u32(body, c.loopStart);
            u32(body + 4, c.loopEnd);
            u32(body + 8, c.keyCount.value_or(uint32_t(c.keys.size())));
            for (size_t k = 0; k < c.keys.size(); ++k) {
                const auto at = uint32_t(body + 12 + 12 * k);
                f32(at, c.keys[k].time);
                f32(at + 4, c.keys[k].value);
                u32(at + 8, c.keys[k].flags);
            }
            pointer(head + 4, body);
        }
        heads.push_back(head);
    }
    const uint32_t array = alloc(4 * heads.size());
    for (size_t i = 0; i < heads.size(); ++i) pointer(uint32_t(array + 4 * i), heads[i]);
    uint32_t d;
    const uint32_t n = node(plex::kEnvelope, 12, d);
    if (child) pointer(d, *child);
    u32(d + 4, uint32_t(curves.size()));
    if (!heads.empty()) pointer(d + 8, array);
    return n;
}

uint32_t PlexBuilder::reaction(std::optional<uint32_t> child, const std::vector<PlexReactionSpec>& reactions) {
    const uint32_t records = alloc(28 * reactions.size());
    for (size_t i = 0; i < reactions.size(); ++i) {
        const PlexReactionSpec& x = reactions[i];
        const auto at = uint32_t(records + 28 * i);
        u32(at, x.flags);
        f32(at + 4, x.low);
        f32(at + 8, x.high);
        f32(at + 12, x.randomLow);
        f32(at + 16, x.randomHigh);
        const size_t keys = x.keys ? x.keys->size() : 0;
        u32(at + 20, x.keyCount.value_or(uint32_t(keys)));
        if (x.keys) {
            const uint32_t k = alloc(8 * keys);
            for (size_t j = 0; j < keys; ++j) {
                f32(uint32_t(k + 8 * j), (*x.keys)[j][0]);
                f32(uint32_t(k + 8 * j + 4), (*x.keys)[j][1]);
            }
            pointer(at + 24, k);
        }
    }
    uint32_t d;
    const uint32_t n = node(plex::kReaction, 12, d);
    if (child) pointer(d, *child);
    u8(d + 5, uint8_t(reactions.size()));
    if (!reactions.empty()) pointer(d + 8, records);
    return n;
}

uint32_t PlexBuilder::childList(uint32_t kind, const std::vector<uint32_t>& children, size_t dataBytes,
                                uint32_t& d) {
    const uint32_t array = alloc(4 * children.size());
    for (size_t i = 0; i < children.size(); ++i) pointer(uint32_t(array + 4 * i), children[i]);
    const uint32_t n = node(kind, dataBytes, d);
    u32(d, uint32_t(children.size()));
    if (!children.empty()) pointer(d + 4, array);
    return n;
}

uint32_t PlexBuilder::choice(const std::vector<uint32_t>& children, uint8_t mode) {
    uint32_t d;
    const uint32_t n = childList(plex::kChoice, children, 16, d);
    u8(d + 12, mode);
    return n;
}

uint32_t PlexBuilder::sequence(const std::vector<uint32_t>& children) {
    uint32_t d;
    return childList(plex::kSequence, children, 8, d);
}

uint32_t PlexBuilder::layers(const std::vector<uint32_t>& children, const std::vector<std::array<float, 2>>& delays) {
    uint32_t d;
    const uint32_t n = childList(plex::kLayers, children, 28, d);
    if (!delays.empty()) {
        const uint32_t pairs = alloc(8 * delays.size());
        for (size_t i = 0; i < delays.size(); ++i) {
            f32(uint32_t(pairs + 8 * i), delays[i][0]);
            f32(uint32_t(pairs + 8 * i + 4), delays[i][1]);
        }
        u32(d + 20, 1);
        pointer(d + 24, pairs);
    }
    return n;
}

uint32_t PlexBuilder::switch16(const std::vector<std::array<uint32_t, 2>>& entries) {
    uint32_t d;
    const uint32_t n = node(plex::kSwitch16, 8 + 8 * entries.size(), d);
    u32(d + 4, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        u32(uint32_t(d + 8 + 8 * i), entries[i][0]);
        u32(uint32_t(d + 12 + 8 * i), entries[i][1]);
    }
    return n;
}

uint32_t PlexBuilder::switch32(const std::vector<std::array<uint32_t, 2>>& entries) {
    uint32_t d;
    const uint32_t n = node(plex::kSwitch32, 4 + 8 * entries.size(), d);
    u32(d, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        u32(uint32_t(d + 4 + 8 * i), entries[i][0]);
        u32(uint32_t(d + 8 + 8 * i), entries[i][1]);
    }
    return n;
}

void PlexBuilder::dspBlock(uint32_t at, const PlexDspSpec& dsp) {
    u32(at, dsp.type);
    if (!dsp.area) return;
    const uint32_t area = alloc(dsp.area->size());
    std::memcpy(data.data() + area, dsp.area->data(), dsp.area->size());
    pointer(at + 4, area);
}

uint32_t PlexBuilder::effect(std::optional<uint32_t> child, const PlexDspSpec& dsp) {
    uint32_t d;
    const uint32_t n = node(plex::kEffect, 12, d);
    if (child) pointer(d, *child);
    dspBlock(d + 4, dsp);
    return n;
}

uint32_t PlexBuilder::oscillator(float frequency, float seconds, uint8_t mode) {
    uint32_t d;
    const uint32_t n = node(plex::kOscillator, 12, d);
    f32(d, frequency);
    f32(d + 4, seconds);
    u8(d + 8, mode);
    return n;
}

DrmSection PlexBuilder::section(uint32_t id, uint32_t root) const {
    DrmSection s;
    s.type = 7;
    s.id = id;
    s.data = data;
    std::memcpy(s.data.data(), data.data() + root, 4);
    s.localPointers = locals;
    for (const auto& [slot, target] : locals)
        if (slot == root + 4) s.localPointers.emplace_back(4, target);
    s.crossPointers = cross;
    for (const CrossPointer& c : cross)
        if (c.slot == root + 4) s.crossPointers.push_back({4, c.section, c.target});
    return s;
}

std::vector<uint8_t> plexWords(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

std::vector<uint8_t> plexFloats(const std::vector<float>& values) {
    std::vector<uint32_t> words;
    for (float v : values) words.push_back(std::bit_cast<uint32_t>(v));
    return plexWords(words);
}

std::vector<uint8_t> writeGlobalSoundInfo(const std::vector<SoundCategorySpec>& categories,
                                          std::optional<uint32_t> countOverride) {
    PlexBuilder b;
    b.alloc(200 - b.data.size()); // the object data before the slot at 200
    const uint32_t slot = b.alloc(4);
    const uint32_t header = b.alloc(12);
    b.pointer(slot, header);
    b.u32(header + 4, countOverride.value_or(uint32_t(categories.size())));
    const uint32_t records = b.alloc(132 * categories.size());
    b.pointer(header + 8, records);
    for (size_t k = 0; k < categories.size(); ++k) {
        const auto r = uint32_t(records + 132 * k);
        b.u32(r + 104, uint32_t(categories[k].parent));
        b.dspBlock(r + 124, categories[k].effect);
    }
    DrmSection s;
    s.type = 7;
    s.id = 1;
    s.data = b.data;
    s.localPointers = b.locals;
    DrmFile file;
    file.sections.push_back(std::move(s));
    return writeDrm(file);
}

} // namespace qz::testkit
