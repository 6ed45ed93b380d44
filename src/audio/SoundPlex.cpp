#include "audio/SoundPlex.h"

#include "vrx/FormatError.h"

#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace qz::audio {
namespace {

using vrx::FormatError;
using vrx::Pointer;

constexpr int kMaxDepth = 32;
constexpr uint32_t kMaxList = 1024;
constexpr uint32_t kMaxCurves = 64;

Pointer at(Pointer p, uint32_t offset) { return {p.section, p.offset + offset}; }

uint32_t word(const SoundPlexReader& r, Pointer p) { return readPlexU32(r.drm, p); }
float real(const SoundPlexReader& r, Pointer p) { return std::bit_cast<float>(word(r, p)); }
/// A single byte, taken from the aligned word that holds it.
uint8_t byte(const SoundPlexReader& r, Pointer p) {
    const uint32_t w = readPlexU32(r.drm, {p.section, p.offset & ~3u});
    return uint8_t(w >> (8 * (p.offset & 3)));
}

void readStream(SoundPlexReader& r, Pointer d, SoundNode& node) {
    const Pointer text = r.requirePointer(d);
    const vrx::ByteView data = r.drm.sections.at(text.section).data;
    if (text.offset >= data.size) throw FormatError("soundplex: string past section end");
    const auto* first = reinterpret_cast<const char*>(data.data + text.offset);
    node.name.assign(first, strnlen(first, data.size - text.offset));
    node.volume = float(word(r, at(d, 4)) >> 16) / 100.0f;
}

void readAssignment(SoundPlexReader& r, Pointer d, int depth, SoundNode& node) {
    if (const auto child = r.pointerAt(d)) node.children.push_back(parseNode(r, *child, depth + 1));
    node.seconds = real(r, at(d, 4));
    node.secondsVariation = real(r, at(d, 8));
    node.volume = real(r, at(d, 12));
    node.volumeVariation = real(r, at(d, 16));
    const float distance = real(r, at(d, 56));
    node.maxDistance = distance > 0 ? distance : 0.0f;
    node.category = word(r, at(d, 64));
}

SoundEnvelope readCurve(SoundPlexReader& r, uint32_t parameterWord, Pointer body) {
    SoundEnvelope curve;
    auto s = int32_t(word(r, body));
    auto e = int32_t(word(r, at(body, 4)));
    const uint32_t count = word(r, at(body, 8));
    if (count > kMaxList) throw FormatError("soundplex: envelope keys");
    r.spend(count);
    for (uint32_t k = 0; k < count; ++k) {
        const Pointer key = at(body, 12 + 12 * k);
        curve.keys.push_back({real(r, key), real(r, at(key, 4))});
        const uint32_t flags = word(r, at(key, 8));
        if (flags & 1) s = int32_t(k);
        if (flags & 2) e = int32_t(k);
    }
    const auto n = int64_t(count);
    const int32_t start = s < n ? s : -1;
    if (e >= n || e < start) {
        curve.loopStart = curve.loopEnd = -1;
    } else {
        curve.loopStart = start;
        curve.loopEnd = e;
    }
    curve.parameter = uint16_t(parameterWord);
    curve.narrow = parameterWord < 65536;
    return curve;
}

void readEnvelope(SoundPlexReader& r, Pointer d, int depth, SoundNode& node) {
    if (const auto child = r.pointerAt(d)) node.children.push_back(parseNode(r, *child, depth + 1));
    const uint32_t count = word(r, at(d, 4));
    if (count > kMaxCurves) throw FormatError("soundplex: envelope curves " + std::to_string(count));
    const auto array = r.pointerAt(at(d, 8));
    if (!array) return;
    for (uint32_t i = 0; i < count; ++i) {
        const auto curve = r.pointerAt(at(*array, 4 * i));
        if (!curve) continue;
        const uint32_t parameterWord = word(r, *curve);
        if (const auto body = r.pointerAt(at(*curve, 4))) node.envelopes.push_back(readCurve(r, parameterWord, *body));
    }
}

SoundReaction readReaction(SoundPlexReader& r, Pointer record, uint32_t flags) {
    SoundReaction x;
    x.input = uint8_t(flags & 0xF);
    x.selector = uint8_t((flags >> 8) & 0xF);
    x.selectorIsOne = x.selector == 1;
    x.random = (flags & 0xFF) == 255;
    x.magnitude = (flags & 0x3000) == 0;
    x.negate = (flags & 0x3000) == 0x2000;
    x.cutBelow = flags & 0x4000;
    x.cutAbove = flags & 0x8000;
    x.low = real(r, at(record, 4));
    x.high = real(r, at(record, 8));
    x.randomLow = real(r, at(record, 12));
    x.randomHigh = real(r, at(record, 16));
    const uint32_t count = word(r, at(record, 20));
    if (count > kMaxList) throw FormatError("soundplex: reaction keys");
    if (const auto keys = r.pointerAt(at(record, 24))) {
        r.spend(count);
        for (uint32_t k = 0; k < count; ++k) x.keys.push_back({real(r, at(*keys, 8 * k)), real(r, at(*keys, 8 * k + 4))});
    }
    return x;
}

void readReactions(SoundPlexReader& r, Pointer d, int depth, SoundNode& node) {
    if (const auto child = r.pointerAt(d)) node.children.push_back(parseNode(r, *child, depth + 1));
    const uint8_t count = byte(r, at(d, 5));
    const auto records = r.pointerAt(at(d, 8));
    if (!records) return;
    for (uint32_t k = 0; k < count; ++k) {
        const Pointer record = at(*records, 28 * k);
        const uint32_t flags = word(r, record);
        if (flags & 0x10000) continue;
        node.reactions.push_back(readReaction(r, record, flags));
    }
}

void readSwitch(SoundPlexReader& r, Pointer countAt, Pointer entries, bool sixteen, SoundNode& node) {
    const uint32_t count = word(r, countAt);
    if (count > kMaxList) throw FormatError("soundplex: list count " + std::to_string(count));
    r.spend(count);
    for (uint32_t i = 0; i < count; ++i) {
        SoundNode reference;
        reference.kind = SoundNode::Reference;
        reference.soundId = word(r, at(entries, 8 * i));
        const uint32_t key = word(r, at(entries, 8 * i + 4));
        node.children.push_back(std::move(reference));
        node.keys.push_back(sixteen ? key & 0xFFFF : key);
    }
}

void readLayers(SoundPlexReader& r, Pointer d, int depth, SoundNode& node) {
    node.children = parseChildList(r, d, depth);
    if (word(r, at(d, 20)) == 0 || node.children.empty()) return;
    const auto pairs = r.pointerAt(at(d, 24));
    if (!pairs) return;
    r.spend(node.children.size());
    for (size_t i = 0; i < node.children.size(); ++i)
        node.delays.push_back({real(r, at(*pairs, uint32_t(8 * i))), real(r, at(*pairs, uint32_t(8 * i + 4)))});
}

} // namespace

uint32_t readPlexU32(const vrx::Drm& drm, vrx::Pointer p) {
    if (p.section >= drm.sections.size()) throw std::out_of_range("soundplex: section " + std::to_string(p.section));
    const vrx::ByteView data = drm.sections[p.section].data;
    if (uint64_t(p.offset) + 4 > data.size) throw FormatError("soundplex: read past section end");
    return vrx::loadU32(data.data + p.offset);
}

std::optional<vrx::Pointer> SoundPlexReader::pointerAt(vrx::Pointer slot) {
    auto it = relocations.find(slot.section);
    if (it == relocations.end()) it = relocations.emplace(slot.section, drm.relocations(slot.section)).first;
    const auto target = it->second.find(slot.offset);
    if (target == it->second.end()) return std::nullopt;
    return target->second;
}

vrx::Pointer SoundPlexReader::requirePointer(vrx::Pointer slot) {
    if (const auto p = pointerAt(slot)) return *p;
    throw FormatError("soundplex: missing pointer at section " + std::to_string(slot.section) + " +" +
                      std::to_string(slot.offset));
}

void SoundPlexReader::spend(uint64_t count) {
    if (count > budget) throw FormatError("soundplex: node budget exceeded");
    budget -= count;
}

SoundNode parseNode(SoundPlexReader& r, vrx::Pointer p, int depth) {
    if (depth > kMaxDepth) throw FormatError("soundplex: nesting too deep");
    r.spend(1);
    SoundNode node;
    const uint32_t kind = word(r, p);
    if (kind > SoundNode::Oscillator) throw FormatError("soundplex: node type " + std::to_string(kind));
    node.kind = uint8_t(kind);
    const auto data = r.pointerAt(at(p, 4));
    if (!data) return node;
    const Pointer d = *data;
    switch (node.kind) {
    case SoundNode::Silence: node.seconds = real(r, d); break;
    case SoundNode::Reference:
    case SoundNode::Wave: node.soundId = word(r, d); break;
    case SoundNode::Stream: readStream(r, d, node); break;
    case SoundNode::Assignment: readAssignment(r, d, depth, node); break;
    case SoundNode::Envelope: readEnvelope(r, d, depth, node); break;
    case SoundNode::Choice:
        node.children = parseChildList(r, d, depth);
        node.mode = byte(r, at(d, 12));
        break;
    case SoundNode::Switch16: readSwitch(r, at(d, 4), at(d, 8), true, node); break;
    case SoundNode::Switch32: readSwitch(r, d, at(d, 4), false, node); break;
    case SoundNode::Reaction: readReactions(r, d, depth, node); break;
    case SoundNode::Sequence: node.children = parseChildList(r, d, depth); break;
    case SoundNode::Layers: readLayers(r, d, depth, node); break;
    case SoundNode::Effect:
        if (const auto child = r.pointerAt(d)) node.children.push_back(parseNode(r, *child, depth + 1));
        node.dsp = readDspParams(r, at(d, 4));
        break;
    case SoundNode::Oscillator:
        node.frequency = real(r, d);
        node.seconds = real(r, at(d, 4));
        node.mode = byte(r, at(d, 8));
        break;
    }
    return node;
}

std::vector<SoundNode> parseChildList(SoundPlexReader& r, vrx::Pointer list, int depth) {
    const uint32_t count = word(r, list);
    if (count > kMaxList) throw FormatError("soundplex: child count " + std::to_string(count));
    std::vector<SoundNode> children;
    if (count == 0) return children;
    const Pointer array = r.requirePointer(at(list, 4));
    for (uint32_t i = 0; i < count; ++i) children.push_back(parseNode(r, r.requirePointer(at(array, 4 * i)), depth + 1));
    return children;
}

DspParams readDspParams(SoundPlexReader& r, vrx::Pointer q) {
    const uint32_t type = word(r, q) & 0xFFFF;
    const auto area = r.pointerAt(at(q, 4));
    DspParams d;
    if (type == 0 || type > 11 || !area) return d;
    const Pointer a = *area;
    const auto bits = [&](uint32_t n) { return std::bit_cast<float>(word(r, at(a, n))); };
    const auto scaled = [&](uint32_t n, float k) { return real(r, at(a, n)) * k; };
    const auto small = [&](uint32_t n) { return float(byte(r, at(a, n))); };
    d.type = type;
    auto& p = d.params;
    switch (type) {
    case 1: p = {bits(16), bits(20), bits(24), bits(28), scaled(0, 1000), bits(4), bits(8), bits(12)}; break;
    case 2: p = {bits(0), bits(4), bits(8), scaled(12, 100)}; break;
    case 3: p = {bits(0)}; break;
    case 4: p = {scaled(0, 1000), bits(4), small(16), bits(8), bits(12)}; break;
    case 5: p = {bits(0), bits(4), bits(8)}; break;
    case 6: p = {bits(8), bits(12), bits(0), bits(4)}; break;
    case 7:
    case 8: p = {bits(0), bits(4)}; break;
    case 9: p = {scaled(0, 1000), bits(4), bits(8)}; break;
    case 10: p = {bits(0), float(word(r, at(a, 4)) & 0xFFFF), small(6), small(7)}; break;
    case 11: p = {bits(0), bits(4), bits(8), bits(12), bits(16), small(20)}; break;
    }
    return d;
}

SoundNode parseSoundNode(const vrx::Drm& drm, vrx::Pointer node) {
    SoundPlexReader reader(drm);
    return parseNode(reader, node, 0);
}

} // namespace qz::audio
