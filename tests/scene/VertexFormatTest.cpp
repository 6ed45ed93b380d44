#include "scene/VertexFormat.h"

#include "support/archive/Bytes.h"
#include "support/scene/VertexFormat.h"
#include "support/archive/ErrorText.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace qz::scene {
namespace {

namespace role = testkit::vertex_role;
using testkit::StoredElement;
using testkit::StoredLayout;
using testkit::StoredVertices;
using testkit::formatErrorOf;

vrx::ByteView viewOf(const std::vector<uint8_t>& bytes) { return {bytes.data(), bytes.size()}; }

VertexLayout layoutOf(const StoredLayout& stored) {
    const std::vector<uint8_t> bytes = stored.write();
    return readVertexLayout(viewOf(bytes), 0);
}

/// The 18 words of a vertex as the GPU sees them.
std::array<uint32_t, 18> words(const Vertex& v) {
    std::array<uint32_t, 18> w;
    std::memcpy(w.data(), &v, sizeof v);
    return w;
}

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(VertexLayoutTest, ReadsHeaderAndElementsAtAPosition) {
    StoredLayout stored{.stride = 28,
                        .elements = {{role::kPosition, 0, 2, 0x77}, {role::kTexCoord0, 12, 1, 0x77}, {0x12345678, 20, 16}}};
    testkit::Bytes b;
    b.zeros(5).raw(stored.write()).zeros(3);
    const VertexLayout layout = readVertexLayout(viewOf(b.data()), 5);
    EXPECT_EQ(layout.stride, 28);
    EXPECT_EQ(layout.byteLength, 16u + 8 * 3);
    ASSERT_EQ(layout.elements.size(), 3u);
    EXPECT_EQ(layout.elements[1].role, role::kTexCoord0);
    EXPECT_EQ(layout.elements[1].offset, 12);
    EXPECT_EQ(layout.elements[1].type, 1);
    EXPECT_EQ(layout.elements[2].role, 0x12345678u) << "unknown roles are kept in the layout";
    EXPECT_EQ(layout.elements[2].type, 16);
}

TEST(VertexLayoutTest, TruncatedLayoutsNameTheFailingRead) {
    const std::vector<uint8_t> full =
        StoredLayout{.stride = 20, .elements = {{role::kPosition, 0, 2}, {role::kTexCoord0, 12, 1}}}.write();
    struct Case {
        size_t size;
        std::string message;
    } cases[] = {
        {0, "read past section end at 8"},   {9, "read past section end at 8"},
        {10, "read past section end at 10"}, {16, "read past section end at 16"},
        {22, "read past section end at 22"}, {27, "read past section end at 24"},
        {29, "read past section end at 28"}, {30, "read past section end at 30"},
        {31, "no error"}, // byte 7 of an element is not read
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> cut(full.begin(), full.begin() + c.size);
        EXPECT_EQ(formatErrorOf([&] { readVertexLayout(viewOf(cut), 0); }), c.message) << c.size;
    }
    // A count far beyond the bytes fails at the first missing element.
    StoredLayout huge{.stride = 12, .elements = {{role::kPosition, 0, 2}}, .count = 0xFFFF};
    const std::vector<uint8_t> bytes = huge.write();
    EXPECT_EQ(formatErrorOf([&] { readVertexLayout(viewOf(bytes), 0); }), "read past section end at 24");
    EXPECT_EQ(formatErrorOf([&] { readVertexLayout(viewOf(bytes), 100); }), "read past section end at 108");
    // A position near the largest size never wraps into a successful read.
    const size_t far = std::numeric_limits<size_t>::max() - 4;
    EXPECT_EQ(formatErrorOf([&] { readVertexLayout(viewOf(bytes), far); }),
              "read past section end at " + std::to_string(far));
}

TEST(DecodeElementTest, EveryStorageType) {
    const float third = 1.0f / 255.0f;
    struct Case {
        uint16_t type;
        std::vector<uint8_t> bytes;
        glm::vec4 expected;
    } cases[] = {
        {0, testkit::f32s({1.5f}), {1.5f, 0, 0, 1}},
        {1, testkit::f32s({1.5f, -2}), {1.5f, -2, 0, 1}},
        {2, testkit::f32s({1, 2, 3}), {1, 2, 3, 1}},
        {3, testkit::f32s({1, 2, 3, 4}), {1, 2, 3, 4}},
        {4, {0x10, 0x20, 0xFF, 0x80}, {1, 0x20 * third, 0x10 * third, 0x80 * third}},
        {5, {0x10, 0x20, 0xFF, 0x80}, {1, 0x20 * third, 0x10 * third, 0x80 * third}},
        {7, {0, 0, 0, 255}, {0, 0, 0, 1}},
        {8, {1, 2, 3, 250}, {1, 2, 3, 250}},
        {9, testkit::i16s({-5, 300}), {-5, 300, 0, 1}},
        {19, testkit::i16s({-5, 300}), {-5, 300, 0, 1}},
        {10, testkit::i16s({-1, 2, -3, 4}), {-1, 2, -3, 4}},
        {20, testkit::i16s({-1, 2, -3, 32767}), {-1, 2, -3, 32767}},
        {11, {0, 51, 102, 255}, {0, 0.2f, 0.4f, 1}},
        {12, testkit::i16s({32767, -32767}), {1, -1, 0, 1}},
        {13, testkit::i16s({32767, -32767, 0, -32768}), {1, -1, 0, -1.0000305f}},
        {14, testkit::u16s({65535, 13107}), {1, 0.2f, 0, 1}},
        {15, testkit::u16s({65535, 0, 13107, 52428}), {1, 0, 0.2f, 0.8f}},
    };
    for (const Case& c : cases) {
        glm::vec4 out{9.0f};
        ASSERT_TRUE(decodeElement(c.bytes.data(), c.type, out)) << c.type;
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(out[k], c.expected[k], 2e-6f) << "type " << c.type << " component " << k;
        EXPECT_EQ(elementBytes(c.type), c.bytes.size()) << c.type;
    }
    const std::vector<uint8_t> any = {1, 2, 3, 4, 5, 6, 7, 8};
    for (uint16_t type : {16, 17, 18, 21, 255, 0xFFFF}) {
        glm::vec4 out{9.0f};
        EXPECT_FALSE(decodeElement(any.data(), type, out)) << type;
        EXPECT_EQ(out, glm::vec4(0, 0, 0, 1)) << type;
        EXPECT_EQ(elementBytes(type), 4u) << type;
    }
}

TEST(ReadVerticesTest, EveryRoleLandsInItsWords) {
    const StoredLayout stored{.stride = 60,
                              .elements = {{role::kPosition, 0, 2},
                                           {role::kNormalAlt, 12, 2},
                                           {role::kTexCoord0, 24, 1},
                                           {role::kTexCoord1, 32, 20},
                                           {role::kColour, 40, 11},
                                           {role::kTangent, 44, 4},
                                           {role::kBinormal, 48, 2}}};
    StoredVertices v(stored, 2);
    v.put(1, role::kPosition, testkit::f32s({1, -2, 3}))
        .put(1, role::kNormalAlt, testkit::f32s({0, 3, 4}))
        .put(1, role::kTexCoord0, testkit::f32s({0.25f, 0.75f}))
        .put(1, role::kTexCoord1, testkit::i16s({2048, -1024}))
        .put(1, role::kColour, {255, 128, 0, 64})
        .put(1, role::kTangent, {0, 255, 255, 0}) // b0 b1 b2 b3: x = b2, y = b1, z = b0
        .put(1, role::kBinormal, testkit::f32s({7, 8, 9}));
    std::vector<std::string> warnings;
    const std::vector<Vertex> out = readVertices(viewOf(v.bytes), 0, 2, layoutOf(stored), warnings, "m");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(warnings.empty());

    const std::array<uint32_t, 18> w = words(out[1]);
    const std::array<uint32_t, 18> expected = {
        bits(1),    bits(-2),    bits(3),                  // position
        bits(0),    bits(0.6f),  bits(0.8f),               // normal, normalised
        bits(0.25f), bits(0.75f),                           // texture coordinate 0
        0xFFFFFFFFu,                                        // colour of the generic shaders
        bits(1),    bits(-0.5f),                            // texture coordinate 1, type 20 / 2048
        0x400080FFu,                                        // R 255, G 128, B 0, A 64
        bits(1),    bits(1),     bits(-1),                 // tangent, 2v - 1
        bits(7),    bits(8),     bits(9)};                 // binormal
    for (size_t k = 0; k < 18; ++k) EXPECT_EQ(w[k], expected[k]) << "word " << k;

    // Vertex 0 is all zero bytes: a zero normal keeps (0, 0, 1).
    EXPECT_EQ(out[0].normal, glm::vec3(0, 0, 1));
    EXPECT_EQ(out[0].vertexColour, 0u);
    EXPECT_EQ(out[0].tangent, glm::vec3(-1, -1, -1));
}

TEST(ReadVerticesTest, AbsentRolesKeepTheirDefaults) {
    const StoredLayout stored{.stride = 12, .elements = {{role::kPosition, 0, 2}}};
    StoredVertices v(stored, 1);
    v.put(0, role::kPosition, testkit::f32s({4, 5, 6}));
    std::vector<std::string> warnings;
    const std::vector<Vertex> out = readVertices(viewOf(v.bytes), 0, 1, layoutOf(stored), warnings, "m");
    ASSERT_EQ(out.size(), 1u);
    const std::array<uint32_t, 18> w = words(out[0]);
    const std::array<uint32_t, 18> expected = {bits(4), bits(5), bits(6), 0, 0, bits(1), 0, 0, 0xFFFFFFFFu,
                                               0,       0,       0,       0, 0, 0,       0, 0, 0};
    EXPECT_EQ(w, expected);
}

TEST(ReadVerticesTest, ConversionsOfNormalsColoursAndDuplicates) {
    // A normal stored as packed colour B 128, G 128, R 255; a colour of
    // floats outside [0, 1] with a half; a second position element.
    const StoredLayout stored{.stride = 44,
                              .elements = {{role::kPosition, 0, 2},
                                           {role::kNormal, 12, 4},
                                           {role::kColour, 16, 3},
                                           {role::kPosition, 32, 2}}};
    StoredVertices v(stored, 1);
    v.put(0, role::kNormal, {128, 128, 255, 0})
        .put(0, role::kColour, testkit::f32s({1.5f, -0.5f, 0.5f, std::nanf("")}))
        .put(0, role::kPosition, testkit::f32s({-1, -2, -3}));
    std::vector<std::string> warnings;
    const std::vector<Vertex> out = readVertices(viewOf(v.bytes), 0, 1, layoutOf(stored), warnings, "m");
    ASSERT_EQ(out.size(), 1u);
    const float c = 2.0f * 128.0f / 255.0f - 1.0f;
    const float length = std::sqrt(1.0f + 2.0f * c * c);
    EXPECT_NEAR(out[0].normal.x, 1.0f / length, 1e-6f);
    EXPECT_NEAR(out[0].normal.y, c / length, 1e-6f);
    EXPECT_NEAR(out[0].normal.z, c / length, 1e-6f);
    EXPECT_EQ(out[0].vertexColour, 0x008000FFu) << "clamped, 127.5 rounds up, NaN alpha gives 0";
    EXPECT_EQ(out[0].position, glm::vec3(-1, -2, -3)) << "the later element of a role wins";
}

TEST(ReadVerticesTest, UnsupportedTypesWarnOncePerRole) {
    const StoredLayout positionless{.stride = 16, .elements = {{role::kPosition, 0, 17}, {role::kTexCoord0, 4, 1}}};
    std::vector<uint8_t> bytes(16 * 3, 0);
    std::vector<std::string> warnings;
    EXPECT_TRUE(readVertices(viewOf(bytes), 0, 3, layoutOf(positionless), warnings, "pc-w\\a.drm#section 2 batch 0").empty());
    EXPECT_EQ(warnings, std::vector<std::string>{"pc-w\\a.drm#section 2 batch 0: unsupported vertex format 17"});

    const StoredLayout badUv{.stride = 20,
                             .elements = {{role::kPosition, 0, 2}, {role::kTexCoord0, 12, 18}, {role::kTangent, 16, 21}}};
    StoredVertices v(badUv, 3);
    v.put(2, role::kPosition, testkit::f32s({1, 1, 1})).put(2, role::kTexCoord0, testkit::f32s({5}));
    warnings.clear();
    const std::vector<Vertex> out = readVertices(viewOf(v.bytes), 0, 3, layoutOf(badUv), warnings, "m");
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[2].position, glm::vec3(1, 1, 1));
    EXPECT_EQ(out[2].uv, glm::vec2(0, 0));
    EXPECT_EQ(warnings, (std::vector<std::string>{"m: unsupported vertex format 18", "m: unsupported vertex format 21"}));

    warnings.clear();
    EXPECT_TRUE(readVertices(viewOf(v.bytes), 0, 0, layoutOf(positionless), warnings, "m").empty());
    EXPECT_EQ(warnings.size(), 1u) << "count 0 still warns";
}

TEST(ReadVerticesTest, StructuralFaults) {
    const StoredLayout good{.stride = 20, .elements = {{role::kPosition, 0, 2}, {role::kTexCoord0, 12, 1}}};
    struct Case {
        const char* what;
        StoredLayout layout;
        size_t size;
        size_t offset;
        unsigned count;
        std::string message;
    } cases[] = {
        {"exactly fits", good, 60, 20, 2, "no error"},
        {"one byte short", good, 59, 20, 2, "range past section end"},
        {"offset past the end", good, 60, 61, 0, "range past section end"},
        {"offset at the end, no vertices", good, 60, 60, 0, "no error"},
        {"count near 2^32", good, 60, 0, 0xFFFFFFFFu, "range past section end"},
        {"no elements", {.stride = 20}, 60, 0, 2, "vertex declaration without position"},
        {"range is checked first", {.stride = 20}, 60, 0, 4, "range past section end"},
        {"texture coordinate only", {.stride = 8, .elements = {{role::kTexCoord0, 0, 1}}}, 60, 0, 2,
         "vertex declaration without position"},
        {"type 3 at 8 in a stride of 20", {.stride = 20, .elements = {{role::kPosition, 8, 3}}}, 60, 0, 2,
         "vertex element outside stride"},
        {"type 3 at 4 in a stride of 20", {.stride = 20, .elements = {{role::kPosition, 4, 3}}}, 60, 0, 2, "no error"},
        {"stride checked before roles", {.stride = 8, .elements = {{role::kTexCoord0, 0, 2}}}, 60, 0, 2,
         "vertex element outside stride"},
        {"unsupported type counts 4 bytes", {.stride = 16, .elements = {{role::kPosition, 0, 2}, {7, 13, 99}}}, 60, 0, 2,
         "vertex element outside stride"},
        {"stride 0 with a huge count", {.stride = 0, .elements = {{role::kPosition, 0, 2}}}, 60, 0, 0xFFFFFFFFu,
         "vertex element outside stride"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes(c.size, 0);
        const VertexLayout layout = layoutOf(c.layout);
        std::vector<std::string> warnings;
        EXPECT_EQ(formatErrorOf([&] { readVertices(viewOf(bytes), c.offset, c.count, layout, warnings, "m"); }), c.message)
            << c.what;
    }
}

TEST(ReadVerticesTest, FindsElementsByRoleTheLaterWins) {
    const VertexLayout layout = layoutOf({.stride = 24,
                                          .elements = {{role::kBlendIndices, 0, 8}, {role::kPosition, 4, 2},
                                                       {role::kBlendIndices, 16, 4}}});
    ASSERT_NE(findElement(layout, role::kBlendIndices), nullptr);
    EXPECT_EQ(findElement(layout, role::kBlendIndices)->offset, 16);
    EXPECT_EQ(findElement(layout, role::kBlendWeights), nullptr);
}

} // namespace
} // namespace qz::scene
