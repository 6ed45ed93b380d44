#include "tools/asset/Numbers.h"
#include "tools/asset/ShaderDis.h"

#include "support/archive/Archive.h"
#include "support/archive/Drm.h"
#include "support/scene/ShaderLib.h"
#include "support/scene/Sm3.h"
#include "vrx/BigfileSet.h"
#include "vrx/FormatError.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace qz::testkit::sm3;
using qz::testkit::DrmFile;
using qz::testkit::DrmSection;
using qz::testkit::ShaderLibRecord;
using qz::tools::asset::readSlot;
using qz::tools::asset::shaderDisCommand;

constexpr uint8_t kShaderLibType = 9;
constexpr uint8_t kTextureType = 5;
constexpr const char* kDrmPath = "pc-w\\shaders.drm";

Src reg(uint8_t type, uint16_t number, uint8_t swz = kXyzw) { return Src{.type = type, .number = number, .swizzle = swz}; }
Dst out(uint8_t type, uint16_t number, uint8_t mask = 0xF) { return Dst{.type = type, .number = number, .mask = mask}; }

// Three small shaders and their listings, written by hand.
std::vector<uint8_t> vertexA() {
    return Stream(false).op({.opcode = kMova, .dst = out(kAddress, 0, 0x1), .sources = {reg(kInput, 0, 0x00)}})
        .end().bytes();
}
constexpr const char* kListingA = "vs_3_0\nmova a0.x, v0.xxxx\n";

std::vector<uint8_t> vertexB() {
    return Stream(false, 2, 0).op({.opcode = kDp4, .dst = out(4, 0, 0x1), .sources = {reg(kInput, 0), reg(kConst, 0)}})
        .end().bytes();
}
constexpr const char* kListingB = "vs_2_0\ndp4 oPos.x, v0, c0\n";

std::vector<uint8_t> pixelC() {
    return Stream(true, 2, 0)
        .op({.opcode = kTexld, .dst = out(kTemp, 0), .sources = {reg(kAddress, 0), reg(kSampler, 0)}})
        .op({.opcode = kMov, .dst = out(kColorOut, 0), .sources = {reg(kTemp, 0)}})
        .end().bytes();
}
constexpr const char* kListingC = "ps_2_0\ntexld r0, t0, s0\nmov oC0, r0\n";

ShaderLibRecord entry(uint64_t key, std::vector<uint8_t> code) {
    ShaderLibRecord r;
    r.key = key;
    r.code = std::move(code);
    return r;
}

DrmSection section(uint8_t type, uint32_t id, std::vector<uint8_t> data) {
    DrmSection s;
    s.type = type;
    s.id = id;
    s.data = std::move(data);
    return s;
}

// An install of one DRM; the standard one holds a vertex and a pixel library
// of id 7 around a texture section of that id and a pixel library of id 8.
class ShaderDis : public ::testing::Test {
protected:
    void install(const std::vector<DrmSection>& sections) {
        DrmFile file;
        file.sections = sections;
        qz::testkit::writeArchive(dir_ / "bigfile.000", {{.name = kDrmPath, .data = qz::testkit::writeDrm(file)}});
    }

    void installStandard() {
        install({section(kShaderLibType, 7,
                         qz::testkit::writeShaderLib(0, {entry(0x0123456789ABCDEFull, vertexA()), std::nullopt,
                                                         entry(0x2A, vertexB())})),
                 section(kTextureType, 7, std::vector<uint8_t>(16, 0xEE)),
                 section(kShaderLibType, 8, qz::testkit::writeShaderLib(1, {entry(0xFEDCBA9876543210ull, pixelC())})),
                 section(kShaderLibType, 7, qz::testkit::writeShaderLib(1, {entry(0x8000000000000001ull, pixelC())}))});
    }

    std::string run(std::vector<std::string> args) {
        const qz::vrx::BigfileSet archives(dir_.path(), 1);
        std::ostringstream out;
        args.insert(args.begin(), {"shader-dis", dir_.path().string()});
        shaderDisCommand(archives, args, out);
        return out.str();
    }

    /// The message of the exception `args` ends with, and the text printed before it.
    template <typename E>
    std::pair<std::string, std::string> failure(std::vector<std::string> args) {
        const qz::vrx::BigfileSet archives(dir_.path(), 1);
        std::ostringstream out;
        args.insert(args.begin(), {"shader-dis", dir_.path().string()});
        try {
            shaderDisCommand(archives, args, out);
        } catch (const E& e) {
            return {e.what(), out.str()};
        }
        return {"(no failure)", out.str()};
    }

    qz::testkit::TempDir dir_;
};

std::string header(unsigned slot, const char* hash, size_t bytes) {
    return "== slot " + std::to_string(slot) + " hash " + hash + " (" + std::to_string(bytes) + " bytes)\n";
}

TEST_F(ShaderDis, EveryLibraryOfTheIdInSectionOrder) {
    installStandard();
    const std::string expected = "shader lib 7: vertex, 3 slots, 2 present\n" +
                                 header(0, "0123456789abcdef", vertexA().size()) + kListingA +
                                 header(2, "000000000000002a", vertexB().size()) + kListingB +
                                 "shader lib 7: pixel, 1 slots, 1 present\n" +
                                 header(0, "8000000000000001", pixelC().size()) + kListingC;
    EXPECT_EQ(run({kDrmPath, "7"}), expected);
    // Ids and slots are read with base 0; a negative slot means every slot.
    EXPECT_EQ(run({kDrmPath, "0x7", "-1"}), expected);
    EXPECT_EQ(run({kDrmPath, "07"}), expected);
}

TEST_F(ShaderDis, SlotSelectsEntriesButEveryLibraryLineIsPrinted) {
    installStandard();
    const std::string lines = "shader lib 7: vertex, 3 slots, 2 present\n" +
                              header(2, "000000000000002a", vertexB().size()) + kListingB +
                              "shader lib 7: pixel, 1 slots, 1 present\n";
    EXPECT_EQ(run({kDrmPath, "7", "2"}), lines);
    EXPECT_EQ(run({kDrmPath, "7", "0x2"}), lines);
    // An absent slot and a slot past the table match nothing.
    EXPECT_EQ(run({kDrmPath, "7", "1"}),
              "shader lib 7: vertex, 3 slots, 2 present\nshader lib 7: pixel, 1 slots, 1 present\n");
    EXPECT_EQ(run({kDrmPath, "7", "9"}),
              "shader lib 7: vertex, 3 slots, 2 present\nshader lib 7: pixel, 1 slots, 1 present\n");
    EXPECT_EQ(run({kDrmPath, "8"}),
              "shader lib 8: pixel, 1 slots, 1 present\n" + header(0, "fedcba9876543210", pixelC().size()) + kListingC);
    // No library of the id (the texture section's id alone does not count).
    EXPECT_EQ(run({kDrmPath, "5"}), "");
}

TEST_F(ShaderDis, BadArgumentsAndMissingDrm) {
    installStandard();
    EXPECT_EQ(failure<std::invalid_argument>({kDrmPath, "abc"}).first, "stoul");
    EXPECT_EQ(failure<std::invalid_argument>({kDrmPath, "7", "slot"}).first, "stoi");
    // An id wider than 32 bits is refused, never cut down to another id.
    EXPECT_EQ(failure<std::out_of_range>({kDrmPath, "0x100000007"}).first, "stoul");
    EXPECT_EQ(failure<qz::vrx::FormatError>({"pc-w\\missing.drm", "7"}).first, "not in bigfile: pc-w\\missing.drm");
}

TEST_F(ShaderDis, ParseFailuresKeepTheLinesAlreadyPrinted) {
    // A good slot, then byte code with a bad version token.
    install({section(kShaderLibType, 3,
                     qz::testkit::writeShaderLib(0, {entry(1, vertexA()), entry(2, toBytes({0x00000300, kEndToken}))}))});
    auto [message, printed] = failure<qz::vrx::FormatError>({kDrmPath, "3"});
    EXPECT_EQ(message, "not a D3D9 shader version token");
    EXPECT_EQ(printed, "shader lib 3: vertex, 2 slots, 2 present\n" + header(0, "0000000000000001", vertexA().size()) +
                           kListingA);

    // Byte code of a size that is not a multiple of four.
    install({section(kShaderLibType, 3, qz::testkit::writeShaderLib(1, {entry(1, {0x00, 0x03, 0xFF, 0xFF, 0x00})}))});
    std::tie(message, printed) = failure<qz::vrx::FormatError>({kDrmPath, "3"});
    EXPECT_EQ(message, "shader size not a multiple of 4");
    EXPECT_EQ(printed, "shader lib 3: pixel, 1 slots, 1 present\n");

    // A good library, then one of an unknown kind.
    install({section(kShaderLibType, 3, qz::testkit::writeShaderLib(0, {entry(1, vertexA())})),
             section(kShaderLibType, 3, qz::testkit::writeShaderLib(5, {entry(1, vertexA())}))});
    std::tie(message, printed) = failure<qz::vrx::FormatError>({kDrmPath, "3"});
    EXPECT_EQ(message, "unknown shader lib kind 5");
    EXPECT_EQ(printed, "shader lib 3: vertex, 1 slots, 1 present\n" + header(0, "0000000000000001", vertexA().size()) +
                           kListingA);
}

TEST(AssetNumbers, SlotsReadWithBaseZero) {
    EXPECT_EQ(readSlot("-1"), -1);
    EXPECT_EQ(readSlot("0x10"), 16);
    EXPECT_EQ(readSlot("012"), 10);
    EXPECT_THROW(readSlot("0x80000000"), std::out_of_range);
    EXPECT_THROW(readSlot("x1"), std::invalid_argument);
}

} // namespace
