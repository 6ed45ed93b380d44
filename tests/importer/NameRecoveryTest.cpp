#include "importer/NameRecovery.h"

#include "support/archive/Archive.h"
#include "vrx/NameHash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::importer {
namespace {

TEST(NameHash, CheckValues) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {
        {"123456789", 0xFC891918u},  // the CRC-32/BZIP2 check value
        {"abc", 0x648CBB73u},
        {"ABC", 0x648CBB73u},
        {"", 0u},
        {"pc-w\\local\\locals.bin", 0x7CD333D3u},
        {"PC-W\\LOCAL\\LOCALS.BIN", 0x7CD333D3u},
        {"pc-w/local/locals.bin", 0x4359BF79u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vrx::nameHash(c.text), c.hash) << c.text;
        EXPECT_EQ(testkit::archiveNameHash(c.text), c.hash) << c.text;
    }
    // Only A-Z fold: bytes above 0x7F enter unchanged.
    EXPECT_NE(vrx::nameHash("\xC4"), vrx::nameHash("\xE4"));
    EXPECT_EQ(vrx::nameHash("x\xC4y"), testkit::archiveNameHash("x\xC4y"));
}

TEST(NameRecovery, ExtensionsConstrainOnlyTheirKinds) {
    struct Case {
        const char* extension;
        const char* kind;
        bool fits;
    };
    const Case cases[] = {
        {".drm", "DRM", true},   {".drm", "CDRM", true},  {".drm", "unknown", false}, {".drm", "FSB4", false},
        {".raw", "!WAR", true},  {".raw", "DRM", false},  {".mus", "Mus!", true},     {".mus", "MUL?", false},
        {".sam", "FSB4", true},  {".sam", "PNG", false},  {".mul", "MUL?", true},     {".mul", "Mus!", false},
        {".png", "PNG", true},   {".png", "CDRM", false}, {".txt", "DRM", true},      {"", "PNG", true},
        {".drmx", "FSB4", true}, {".dr", "PNG", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extensionFitsKind(c.extension, c.kind), c.fits) << c.extension << " " << c.kind;
}

class Recovery : public ::testing::Test {
protected:
    void want(const char* name, const char* kind) { r_.wanted.emplace(vrx::nameHash(name), kind); }
    const NameRecovery::Resolved* resolved(const char* name) {
        const auto it = r_.resolved.find(vrx::nameHash(name));
        return it == r_.resolved.end() ? nullptr : &it->second;
    }
    NameRecovery r_;
};

TEST_F(Recovery, TryNameBookkeeping) {
    want("pc-w\\level1.drm", "DRM");
    want("pc-w\\broken.png", "error");
    want("pc-w\\music.ver\\theme", "FSB4");
    want("plain", "unknown");

    EXPECT_FALSE(tryName(r_, "pc-w\\nowhere.drm", "list"));  // nobody has this hash
    EXPECT_EQ(r_.tried, 1u);
    EXPECT_TRUE(r_.resolved.empty());
    EXPECT_EQ(r_.rejectedForKind, 0u);

    // Same hash as pc-w\level1.drm but a .raw name: refused for its kind.
    EXPECT_FALSE(tryName(r_, "pc-w\\level1.raw", "list"));
    EXPECT_EQ(r_.rejectedForKind, 0u);  // a different text, so a different hash: not wanted
    r_.wanted.emplace(vrx::nameHash("pc-w\\level1.RAW"), "DRM");
    EXPECT_FALSE(tryName(r_, "pc-w\\level1.RAW", "list"));
    EXPECT_EQ(r_.rejectedForKind, 1u);

    // Capitals: the hash folds case and the extension is lowered, so .DRM fits.
    EXPECT_TRUE(tryName(r_, "PC-W\\Level1.DRM", "objectlist.txt"));
    ASSERT_NE(resolved("pc-w\\level1.drm"), nullptr);
    EXPECT_EQ(resolved("pc-w\\level1.drm")->name, "PC-W\\Level1.DRM");
    EXPECT_EQ(resolved("pc-w\\level1.drm")->source, "objectlist.txt");
    // A second candidate for a resolved hash changes nothing and counts nowhere.
    EXPECT_FALSE(tryName(r_, "pc-w\\LEVEL1.drm", "list"));
    EXPECT_EQ(resolved("pc-w\\level1.drm")->name, "PC-W\\Level1.DRM");
    EXPECT_EQ(r_.rejectedForKind, 1u);

    // An entry of kind "error" takes any extension; the last dot decides the
    // extension even inside a folder name; no dot fits every kind.
    EXPECT_TRUE(tryName(r_, "pc-w\\broken.png", "list"));
    EXPECT_TRUE(tryName(r_, "pc-w\\music.ver\\theme", "list"));
    EXPECT_TRUE(tryName(r_, "plain", "list"));

    EXPECT_EQ(r_.tried, 8u);
    EXPECT_EQ(r_.resolved.size(), 4u);
    EXPECT_EQ(r_.bySource, (std::map<std::string, uint64_t>{{"list", 3}, {"objectlist.txt", 1}}));
}

TEST_F(Recovery, TryNameFormsTriesFourFormsInOrder) {
    want("pc-w\\streamgroups\\level1.drm", "CDRM");
    want("pc-w\\image\\level1.raw", "!WAR");
    want("pc-w\\cinstream\\level1.mul", "DRM");  // kind mismatch: refused
    want("pc-w\\cinstream\\intro.mul", "MUL?");
    const std::vector<std::string> names = {"level1", "intro"};
    tryNameForms(r_, names, "unit-names");
    EXPECT_EQ(r_.tried, 8u);
    EXPECT_EQ(r_.rejectedForKind, 1u);
    EXPECT_NE(resolved("pc-w\\streamgroups\\level1.drm"), nullptr);
    EXPECT_NE(resolved("pc-w\\image\\level1.raw"), nullptr);
    EXPECT_EQ(resolved("pc-w\\cinstream\\level1.mul"), nullptr);
    EXPECT_EQ(resolved("pc-w\\cinstream\\intro.mul")->name, "pc-w\\cinstream\\intro.mul");
    EXPECT_EQ(r_.bySource, (std::map<std::string, uint64_t>{{"unit-names", 3}}));
}

} // namespace
} // namespace qz::importer
