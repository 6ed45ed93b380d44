// Sound-plex definitions: every node kind read from synthetic dtpdata
// sections, the format's limits and error texts, envelope loops, reaction
// flags, DSP parameter layouts, the parse budget, the sound table and the
// global sound categories.
#include "audio/SoundCategories.h"
#include "audio/SoundPlex.h"
#include "audio/SoundTable.h"
#include "vrx/Drm.h"

#include "support/audio/AudioPlex.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

namespace qz::audio::test {
namespace {

using testkit::formatErrorOf;
using testkit::PlexBuilder;
using namespace testkit::plex;

vrx::Drm fileOf(std::vector<testkit::DrmSection> sections) {
    testkit::DrmFile file;
    file.sections = std::move(sections);
    return vrx::parseDrm(testkit::writeDrm(file));
}

vrx::Drm fileOf(const PlexBuilder& b, uint32_t root, uint32_t id = 100) { return fileOf({b.section(id, root)}); }

SoundNode parsed(const PlexBuilder& b, uint32_t root) {
    const vrx::Drm drm = fileOf(b, root);
    return parseSoundNode(drm, {0, 0});
}

std::string parseError(const PlexBuilder& b, uint32_t root) {
    const vrx::Drm drm = fileOf(b, root);
    return formatErrorOf([&] { (void)parseSoundNode(drm, {0, 0}); });
}

TEST(SoundPlex, EveryKindReadsItsFields) {
    PlexBuilder b;
    const std::vector<uint32_t> kids = {
        b.silence(2.5f),
        b.reference(77),
        b.wave(5001),
        b.stream("line_a", 0x00320007),
        b.assignment(b.wave(9), {.seconds = 1.5f, .secondsVariation = 0.25f, .volume = 0.5f, .volumeVariation = 0.125f,
                                 .maxDistance = 300, .category = 7}),
        b.assignment(std::nullopt, {.maxDistance = -5}),
        b.choice({b.wave(1), b.wave(2)}, 2),
        b.switch16({{{10, 0x00010002}}, {{11, 0}}}),
        b.switch32({{{12, 3}}, {{13, 0xFFFFFFFF}}}),
        b.sequence({b.silence(1), b.silence(2)}),
        b.layers({b.wave(3), b.wave(4)}, {{{0, 0}}, {{0.25f, 0.5f}}}),
        b.effect(b.wave(5), {.type = 8, .area = testkit::plexFloats({1000, 0.7f})}),
        b.oscillator(440, 0.5f, 4),
    };
    const SoundNode root = parsed(b, b.sequence(kids));
    ASSERT_EQ(root.kind, SoundNode::Sequence);
    ASSERT_EQ(root.children.size(), kids.size());
    const auto& c = root.children;
    EXPECT_EQ(c[0].kind, SoundNode::Silence);
    EXPECT_EQ(c[0].seconds, 2.5f);
    EXPECT_EQ(c[1].kind, SoundNode::Reference);
    EXPECT_EQ(c[1].soundId, 77u);
    EXPECT_EQ(c[2].kind, SoundNode::Wave);
    EXPECT_EQ(c[2].soundId, 5001u);
    EXPECT_EQ(c[3].kind, SoundNode::Stream);
    EXPECT_EQ(c[3].name, "line_a");
    EXPECT_EQ(c[3].volume, 0.5f); // upper 16 bits 0x32 = 50, / 100

    const SoundNode& a = c[4];
    EXPECT_EQ(a.kind, SoundNode::Assignment);
    ASSERT_EQ(a.children.size(), 1u);
    EXPECT_EQ(a.children[0].soundId, 9u);
    EXPECT_EQ(a.seconds, 1.5f);
    EXPECT_EQ(a.secondsVariation, 0.25f);
    EXPECT_EQ(a.volume, 0.5f);
    EXPECT_EQ(a.volumeVariation, 0.125f);
    EXPECT_EQ(a.maxDistance, 300.0f);
    EXPECT_EQ(a.category, 7u);
    EXPECT_TRUE(c[5].children.empty());
    EXPECT_EQ(c[5].maxDistance, 0.0f); // not above 0: not given

    EXPECT_EQ(c[6].mode, 2);
    ASSERT_EQ(c[6].children.size(), 2u);
    EXPECT_EQ(c[6].children[1].soundId, 2u);

    const SoundNode& s16 = c[7];
    ASSERT_EQ(s16.children.size(), 2u);
    EXPECT_EQ(s16.children[0].kind, SoundNode::Reference);
    EXPECT_EQ(s16.children[0].soundId, 10u);
    EXPECT_EQ(s16.children[0].volume, 1.0f);
    EXPECT_EQ(s16.keys, (std::vector<uint32_t>{2, 0})); // 16 bits kept
    EXPECT_EQ(c[8].keys, (std::vector<uint32_t>{3, 0xFFFFFFFF}));
    EXPECT_EQ(c[8].children[1].soundId, 13u);

    EXPECT_EQ(c[9].children[1].seconds, 2.0f);
    ASSERT_EQ(c[10].delays.size(), 2u);
    EXPECT_EQ(c[10].delays[1].delay, 0.25f);
    EXPECT_EQ(c[10].delays[1].variation, 0.5f);

    EXPECT_EQ(c[11].dsp.type, 8u);
    EXPECT_EQ(c[11].dsp.params[0], 1000.0f);
    EXPECT_EQ(c[11].dsp.params[1], 0.7f);
    EXPECT_EQ(c[11].children.at(0).soundId, 5u);

    EXPECT_EQ(c[12].frequency, 440.0f);
    EXPECT_EQ(c[12].seconds, 0.5f);
    EXPECT_EQ(c[12].mode, 4);
}

TEST(SoundPlex, NodeWithoutDataKeepsItsDefaults) {
    for (uint32_t kind = 0; kind <= kOscillator; ++kind) {
        PlexBuilder b;
        const SoundNode n = parsed(b, b.node(kind));
        EXPECT_EQ(n.kind, kind);
        EXPECT_EQ(n.volume, 1.0f);
        EXPECT_EQ(n.soundId, 0u);
        EXPECT_EQ(n.seconds, 0.0f);
        EXPECT_TRUE(n.children.empty());
        EXPECT_EQ(n.dsp, DspParams{});
    }
}

TEST(SoundPlex, SlotsRelocatedIntoOtherSections) {
    // The root's child list lies in section 0; the child node and its data
    // lie in section 1, reached through cross-section relocations.
    PlexBuilder other;
    uint32_t data;
    const uint32_t wave = other.node(kWave, 4, data);
    other.u32(data, 4242);
    testkit::DrmSection second = other.section(300, wave);
    second.type = 0;
    PlexBuilder b;
    const uint32_t array = b.alloc(4);
    b.crossPointer(array, 1, wave);
    uint32_t list;
    const uint32_t root = b.node(kSequence, 8, list);
    b.u32(list, 1);
    b.pointer(list + 4, array);
    const vrx::Drm drm = fileOf({b.section(100, root), second});
    const SoundNode n = parseSoundNode(drm, {0, 0});
    ASSERT_EQ(n.children.size(), 1u);
    EXPECT_EQ(n.children[0].soundId, 4242u);
}

/// A chain of `levels` Assignments (the root included) over a Silence.
PlexBuilder assignmentChain(int levels, uint32_t& root) {
    PlexBuilder b;
    root = b.silence(1);
    for (int i = 0; i < levels; ++i) root = b.assignment(root, {});
    return b;
}

TEST(SoundPlex, MalformedTreesGiveTheirErrors) {
    struct Case {
        const char* what;
        std::function<uint32_t(PlexBuilder&)> build;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"kind 14", [](PlexBuilder& b) { return b.node(14); }, "soundplex: node type 14"},
        {"child count 1025",
         [](PlexBuilder& b) {
             uint32_t d;
             const uint32_t n = b.node(kSequence, 8, d);
             b.u32(d, 1025);
             return n;
         },
         "soundplex: child count 1025"},
        {"children without an array",
         [](PlexBuilder& b) {
             uint32_t d;
             const uint32_t n = b.node(kChoice, 16, d);
             b.u32(d, 2);
             return n;
         },
         "soundplex: missing pointer at section 0 +12"}, // data at 8, after the root record
        {"switch entries 1025",
         [](PlexBuilder& b) {
             uint32_t d;
             const uint32_t n = b.node(kSwitch16, 8, d);
             b.u32(d + 4, 1025);
             return n;
         },
         "soundplex: list count 1025"},
        {"switch32 entries past the section",
         [](PlexBuilder& b) {
             uint32_t d;
             const uint32_t n = b.node(kSwitch32, 4, d);
             b.u32(d, 3);
             return n;
         },
         "soundplex: read past section end"},
        {"envelope curves 65",
         [](PlexBuilder& b) {
             uint32_t d;
             const uint32_t n = b.node(kEnvelope, 12, d);
             b.u32(d + 4, 65);
             return n;
         },
         "soundplex: envelope curves 65"},
        {"envelope keys 1025",
         [](PlexBuilder& b) { return b.envelope(std::nullopt, {{.keyCount = 1025}}); },
         "soundplex: envelope keys"},
        {"reaction keys 1025",
         [](PlexBuilder& b) {
             return b.reaction(std::nullopt, {{.keys = std::vector<std::array<float, 2>>{}, .keyCount = 1025}});
         },
         "soundplex: reaction keys"},
        {"stream name at the section end",
         [](PlexBuilder& b) {
             uint32_t d;
             const uint32_t n = b.node(kStream, 8, d);
             b.pointer(d, uint32_t(b.data.size()));
             return n;
         },
         "soundplex: string past section end"},
        {"stream without a name slot",
         [](PlexBuilder& b) {
             uint32_t d;
             return b.node(kStream, 8, d);
         },
         "soundplex: missing pointer at section 0 +8"},
        {"data slot at the last two bytes",
         [](PlexBuilder& b) {
             const uint32_t n = b.node(kSilence, uint32_t(b.data.size() + 8 + 2));
             b.alloc(4);
             return n;
         },
         "soundplex: read past section end"},
    };
    for (const Case& c : cases) {
        PlexBuilder b;
        const uint32_t root = c.build(b);
        EXPECT_EQ(parseError(b, root), c.error) << c.what;
    }
}

TEST(SoundPlex, NestingLimit) {
    uint32_t root;
    PlexBuilder ok = assignmentChain(32, root); // 33 levels with the Silence
    EXPECT_EQ(parseError(ok, root), "no error");
    PlexBuilder deep = assignmentChain(33, root);
    EXPECT_EQ(parseError(deep, root), "soundplex: nesting too deep");
}

TEST(SoundPlex, EmptyChildListReadsNoArraySlot) {
    PlexBuilder b;
    uint32_t d;
    const uint32_t root = b.node(kLayers, 28, d);
    b.u32(d + 20, 1); // delays flagged, but no children to pair them with
    const SoundNode n = parsed(b, root);
    EXPECT_TRUE(n.children.empty());
    EXPECT_TRUE(n.delays.empty());
}

TEST(SoundPlex, EnvelopeLoops) {
    const std::vector<testkit::PlexEnvelopeKeySpec> four = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
    struct Case {
        uint32_t start, end;
        std::vector<uint32_t> flags; ///< per key, when given
        int32_t loopStart, loopEnd;
    };
    const std::vector<Case> cases = {
        {1, 3, {}, 1, 3},
        {3, 1, {}, -1, -1},
        {1, 4, {}, -1, -1},                      // loop end past the keys
        {0xFFFFFFFF, 0xFFFFFFFF, {}, -1, -1},
        {0xFFFFFFFF, 0xFFFFFFFF, {1, 0, 2, 0}, 0, 2},  // key flags set both ends
        {0, 0, {1, 1, 2, 2}, 1, 3},              // the last key with a bit wins
        {5, 3, {}, -1, 3},                       // start past the keys is dropped; the end stays
    };
    for (const Case& c : cases) {
        testkit::PlexCurveSpec curve{.parameterWord = 0, .loopStart = c.start, .loopEnd = c.end, .keys = four};
        for (size_t i = 0; i < c.flags.size(); ++i) curve.keys[i].flags = c.flags[i];
        PlexBuilder b;
        const SoundNode n = parsed(b, b.envelope(b.wave(1), {curve}));
        ASSERT_EQ(n.envelopes.size(), 1u);
        EXPECT_EQ(n.envelopes[0].loopStart, c.loopStart) << c.start << ".." << c.end;
        EXPECT_EQ(n.envelopes[0].loopEnd, c.loopEnd) << c.start << ".." << c.end;
        EXPECT_EQ(n.envelopes[0].keys.size(), 4u);
        EXPECT_EQ(n.envelopes[0].keys[1].value, 1.0f);
    }
}

TEST(SoundPlex, EnvelopeCurvesAndParameterWords) {
    PlexBuilder b;
    const uint32_t root = b.envelope(b.wave(1), {{.parameterWord = 0x10000, .keys = {{0, 1}}},
                                                 {.parameterWord = 3, .body = false},
                                                 {.parameterWord = 0x20005, .keys = {{0, 1}, {1, 0}}}});
    const SoundNode n = parsed(b, root);
    ASSERT_EQ(n.envelopes.size(), 2u); // the curve without a body is skipped
    EXPECT_EQ(n.envelopes[0].parameter, 0);
    EXPECT_FALSE(n.envelopes[0].narrow);
    EXPECT_EQ(n.envelopes[1].parameter, 5);
    EXPECT_FALSE(n.envelopes[1].narrow);
    EXPECT_EQ(n.envelopes[1].keys[1].time, 1.0f);
    ASSERT_EQ(n.children.size(), 1u);

    PlexBuilder narrow;
    const SoundNode m = parsed(narrow, narrow.envelope(std::nullopt, {{.parameterWord = 0, .keys = {}}}));
    ASSERT_EQ(m.envelopes.size(), 1u);
    EXPECT_TRUE(m.envelopes[0].narrow);
    EXPECT_TRUE(m.envelopes[0].keys.empty());
}

TEST(SoundPlex, ReactionFlagWords) {
    PlexBuilder b;
    const uint32_t root = b.reaction(
        b.wave(1), {{.flags = 0x10000},
                    {.flags = 0x20FF, .low = 1, .high = 2, .randomLow = 3, .randomHigh = 4},
                    {.flags = 0x1102, .keys = std::vector<std::array<float, 2>>{{0, 0.5f}, {1, 0.25f}}},
                    {.flags = 0xF000},
                    {.flags = 0x0003}});
    const SoundNode n = parsed(b, root);
    ASSERT_EQ(n.reactions.size(), 4u); // the first record is dropped
    const SoundReaction& r = n.reactions[0];
    EXPECT_TRUE(r.random);
    EXPECT_TRUE(r.negate);
    EXPECT_FALSE(r.magnitude);
    EXPECT_EQ(r.input, 15);
    EXPECT_EQ(r.selector, 0);
    EXPECT_EQ(r.low, 1.0f);
    EXPECT_EQ(r.high, 2.0f);
    EXPECT_EQ(r.randomLow, 3.0f);
    EXPECT_EQ(r.randomHigh, 4.0f);
    EXPECT_TRUE(r.keys.empty());

    const SoundReaction& p = n.reactions[1];
    EXPECT_EQ(p.input, 2);
    EXPECT_EQ(p.selector, 1);
    EXPECT_TRUE(p.selectorIsOne);
    EXPECT_FALSE(p.magnitude);
    EXPECT_FALSE(p.negate);
    EXPECT_FALSE(p.random);
    ASSERT_EQ(p.keys.size(), 2u);
    EXPECT_EQ(p.keys[1].y, 0.25f);

    const SoundReaction& both = n.reactions[2]; // bits 12 to 15
    EXPECT_FALSE(both.magnitude);
    EXPECT_FALSE(both.negate);
    EXPECT_TRUE(both.cutBelow);
    EXPECT_TRUE(both.cutAbove);

    const SoundReaction& plain = n.reactions[3];
    EXPECT_TRUE(plain.magnitude);
    EXPECT_FALSE(plain.cutBelow || plain.cutAbove || plain.negate);
    EXPECT_EQ(plain.input, 3);
}

TEST(SoundPlex, DspParameterLayouts) {
    // 24 bytes of distinct values; each type takes words, scaled floats and
    // single bytes from its own places.
    std::vector<uint8_t> area = testkit::plexFloats({1.5f, 2.25f, 3.125f, 4.0f, 5.5f, 6.75f});
    area[16] = 200; // byte A+16 (type 4)
    area[20] = 9;   // byte A+20 (type 11)
    const auto f = [&](size_t at) {
        float v;
        std::memcpy(&v, area.data() + at, 4);
        return v;
    };
    const auto byte = [&](size_t at) { return float(area[at]); };
    const float u16at4 = float(area[4] | area[5] << 8);
    std::vector<uint8_t> wide = area;
    wide.resize(32);
    std::memcpy(wide.data() + 24, area.data() + 8, 8);
    const auto w = [&](size_t at) {
        float v;
        std::memcpy(&v, wide.data() + at, 4);
        return v;
    };
    using P = std::array<float, 8>;
    const std::vector<std::pair<uint16_t, P>> expected = {
        {1, {w(16), w(20), w(24), w(28), w(0) * 1000, w(4), w(8), w(12)}},
        {2, {f(0), f(4), f(8), f(12) * 100}},
        {3, {f(0)}},
        {4, {f(0) * 1000, f(4), byte(16), f(8), f(12)}},
        {5, {f(0), f(4), f(8)}},
        {6, {f(8), f(12), f(0), f(4)}},
        {7, {f(0), f(4)}},
        {8, {f(0), f(4)}},
        {9, {f(0) * 1000, f(4), f(8)}},
        {10, {f(0), u16at4, byte(6), byte(7)}},
        {11, {f(0), f(4), f(8), f(12), f(16), byte(20)}},
    };
    for (const auto& [type, params] : expected) {
        PlexBuilder b;
        const SoundNode n = parsed(b, b.effect(std::nullopt, {.type = type, .area = type == 1 ? wide : area}));
        EXPECT_EQ(n.dsp.type, type);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(std::bit_cast<uint32_t>(n.dsp.params[i]), std::bit_cast<uint32_t>(params[i]))
                << "type " << type << " param " << i;
    }
    for (const testkit::PlexDspSpec& none : std::vector<testkit::PlexDspSpec>{
             {.type = 0, .area = area}, {.type = 12, .area = area}, {.type = 8, .area = std::nullopt}}) {
        PlexBuilder b;
        EXPECT_EQ(parsed(b, b.effect(std::nullopt, none)).dsp, DspParams{}) << none.type;
    }
}

TEST(SoundPlex, DspTypeIsTheBlocksLowHalfWord) {
    PlexBuilder b;
    uint32_t d;
    const uint32_t root = b.node(kEffect, 12, d);
    b.dspBlock(d + 4, {.type = 7, .area = testkit::plexFloats({250, 0.5f})});
    b.u32(d + 4, 0xABCD0007); // the two bytes after the type are not read
    const SoundNode n = parsed(b, root);
    EXPECT_EQ(n.dsp.type, 7u);
    EXPECT_EQ(n.dsp.params[0], 250.0f);
}

TEST(SoundPlex, SharedSubTreesAreBoundedByTheBudget) {
    // Every level is a Sequence whose two slots point at the same node of
    // the next level: 32 levels describe 2^33 nodes in a few hundred bytes.
    const auto shared = [](int levels, uint32_t& root) {
        PlexBuilder b;
        root = b.silence(0.5f);
        for (int i = 0; i < levels; ++i) root = b.sequence({root, root});
        return b;
    };
    uint32_t root;
    const PlexBuilder small = shared(10, root);
    const SoundNode n = parsed(small, root);
    EXPECT_EQ(n.children.size(), 2u);
    const PlexBuilder big = shared(32, root);
    EXPECT_EQ(parseError(big, root), "soundplex: node budget exceeded");
}

// The sound table -----------------------------------------------------------

std::shared_ptr<const vrx::Drm> sharedFile(std::vector<testkit::DrmSection> sections) {
    return std::make_shared<const vrx::Drm>(fileOf(std::move(sections)));
}

testkit::DrmSection waveTree(uint32_t id, uint32_t soundId) {
    PlexBuilder b;
    return b.section(id, b.wave(soundId));
}

testkit::DrmSection damagedTree(uint32_t id) {
    PlexBuilder b;
    return b.section(id, b.node(20));
}

TEST(SoundTable, FindsParsesOnceAndCaches) {
    testkit::DrmSection notADtp = waveTree(3, 1);
    notADtp.type = 6;
    SoundTable table;
    table.addDrm(sharedFile({waveTree(1, 11), waveTree(2, 22), notADtp}));
    const SoundNode* one = table.find(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->soundId, 11u);
    EXPECT_EQ(table.find(1), one);
    EXPECT_EQ(table.find(2)->soundId, 22u);
    EXPECT_EQ(table.find(3), nullptr); // a section of another type
    EXPECT_EQ(table.find(4), nullptr);
}

TEST(SoundTable, RegistrationOrderAndMissingTrees) {
    SoundTable table;
    const auto first = sharedFile({waveTree(1, 11), damagedTree(2)});
    table.addDrm(first);
    table.addDrm(sharedFile({waveTree(1, 99)}));
    EXPECT_EQ(table.find(1)->soundId, 11u); // the first registered file wins

    EXPECT_EQ(table.find(2), nullptr);
    EXPECT_EQ(table.find(2), nullptr);
    table.addDrm(first); // the same file again: still damaged
    EXPECT_EQ(table.find(2), nullptr);

    EXPECT_EQ(table.find(5), nullptr);
    table.addDrm(sharedFile({waveTree(5, 55)}));
    ASSERT_NE(table.find(5), nullptr); // a new file brings the missing id
    EXPECT_EQ(table.find(5)->soundId, 55u);
}

// Global sound categories -----------------------------------------------------

std::string categoriesError(const std::vector<uint8_t>& bytes) {
    const vrx::Drm drm = vrx::parseDrm(bytes);
    return formatErrorOf([&] { (void)readSoundCategories(drm); });
}

TEST(SoundCategories, ReadsParentsAndEffects) {
    const vrx::Drm drm = vrx::parseDrm(testkit::writeGlobalSoundInfo({
        {.parent = -1},
        {.parent = 0, .effect = {.type = 7, .area = testkit::plexFloats({400, 0.7f})}},
        {.parent = 1, .effect = {.type = 3}}, // no parameter slot
    }));
    const std::vector<SoundCategory> c = readSoundCategories(drm);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].parent, -1);
    EXPECT_EQ(c[0].effect, DspParams{});
    EXPECT_EQ(c[1].parent, 0);
    EXPECT_EQ(c[1].effect.type, 7u);
    EXPECT_EQ(c[1].effect.params[0], 400.0f);
    EXPECT_EQ(c[2].parent, 1);
    EXPECT_EQ(c[2].effect, DspParams{});
}

TEST(SoundCategories, Limits) {
    EXPECT_EQ(categoriesError(testkit::writeGlobalSoundInfo({}, 1025)), "globalsoundinfo: category count");
    EXPECT_EQ(categoriesError(testkit::writeGlobalSoundInfo(std::vector<testkit::SoundCategorySpec>(1024))),
              "no error");
    EXPECT_EQ(categoriesError(testkit::writeGlobalSoundInfo({{}, {}}, 3)), "soundplex: read past section end");

    PlexBuilder b; // a dtpdata section without the slot at 200
    b.alloc(256);
    testkit::DrmSection s = b.section(1, 0);
    testkit::DrmFile file;
    file.sections = {s};
    EXPECT_EQ(categoriesError(testkit::writeDrm(file)), "globalsoundinfo: no object data");
}

} // namespace
} // namespace qz::audio::test
