// Reads the test kit's sample install back through the readers, end to end:
// archive set with its patch archive and second part, CDRM files, object
// data, shader libraries, light records, bank lists, text and images.
#include "formats/BankList.h"
#include "formats/Light.h"
#include "formats/ObjectBase.h"
#include "formats/ObjectList.h"
#include "formats/RawImage.h"
#include "formats/ShaderLib.h"
#include "formats/text/LocalText.h"
#include "support/archive/Archive.h"
#include "support/process/InstallProcess.h"
#include "support/sample/SampleInstall.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace qz::formats {
namespace {

namespace sample = testkit::sample;

class SampleInstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testkit::TempDir;
        testkit::writeInstall(dir_->path(), testkit::makeSampleInstall());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static vrx::Drm load(const vrx::BigfileSet& set, const char* name) {
        auto bytes = set.read(name);
        EXPECT_TRUE(bytes) << name;
        return vrx::parseDrm(bytes ? std::move(*bytes) : std::vector<uint8_t>{});
    }
    static testkit::TempDir* dir_;
};

testkit::TempDir* SampleInstallTest::dir_ = nullptr;

TEST_F(SampleInstallTest, ObjectsThroughTheObjectList) {
    const vrx::BigfileSet set(dir_->path(), 1);
    ASSERT_EQ(set.archives.size(), 2u);
    const auto text = set.read(sample::kObjectList);
    ASSERT_TRUE(text);
    const auto objects = parseObjectList(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
    ASSERT_GE(objects.size(), 3u);
    EXPECT_EQ(objects.at(sample::kCrateId), "sample_crate");
    EXPECT_EQ("pc-w\\" + objects.at(sample::kRunnerId) + ".drm", sample::kRunner);

    const vrx::Drm crate = load(set, ("pc-w\\" + objects.at(sample::kCrateId) + ".drm").c_str());
    EXPECT_EQ(crate.dependencies, std::vector<std::string>{"sample_lamp"});
    EXPECT_EQ(objectBaseFlags(crate), 5u);
    EXPECT_EQ(objectModelIds(crate), (std::vector<uint32_t>{4001, 4002}));
    const auto anims = objectAnimations(crate);
    ASSERT_EQ(anims.size(), 3u);
    EXPECT_EQ(anims[1].id, 11);
    EXPECT_EQ(anims[1].name, "open");
    EXPECT_EQ(anims[2].id, -2);
    EXPECT_EQ(anims[2].name, "");

    // Its own shader library (section 300), beside the lit programs' two.
    const vrx::Drm::Section* shaderSection = nullptr;
    for (const auto& s : crate.sections)
        if (s.type == vrx::section::kShaderLib && s.id == 300) shaderSection = &s;
    ASSERT_NE(shaderSection, nullptr);
    const ShaderLib lib = parseShaderLib(shaderSection->data.data, shaderSection->data.size);
    EXPECT_TRUE(lib.kind);
    ASSERT_EQ(lib.entries.size(), 2u);
    EXPECT_EQ(lib.entries[1].index, 2u);
    EXPECT_EQ(lib.entries[1].hash, 0x8877665544332211ull);
    EXPECT_EQ(lib.entries[1].extra, 3);
}

TEST_F(SampleInstallTest, LampLights) {
    const vrx::BigfileSet set(dir_->path(), 1);
    const vrx::Drm lamp = load(set, sample::kLamp);
    std::vector<scene::Light> lights;
    for (unsigned i = 0; i < lamp.sections.size(); ++i)
        if (lamp.sections[i].type == vrx::section::kDtpData && lamp.sections[i].id >= 120)
            if (auto light = parseLight(lamp, i)) lights.push_back(*light);
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].kind, 0);
    EXPECT_EQ(lights[0].shadow, 1);
    EXPECT_FLOAT_EQ(lights[0].colour.x, 2.0f);
    EXPECT_EQ(lights[0].ramp[0], 255);
    EXPECT_EQ(lights[0].ramp[254], 0);
    EXPECT_EQ(lights[1].kind, 1);
    EXPECT_FLOAT_EQ(lights[1].cookieParams[0], 2.0f);
}

TEST_F(SampleInstallTest, GeneralBankLists) {
    const vrx::BigfileSet set(dir_->path(), 1);
    const vrx::Drm bank = load(set, sample::kGeneralBank);
    unsigned index = 0;
    while (index < bank.sections.size() && !(bank.sections[index].type == vrx::section::kDtpData && bank.sections[index].id == 36))
        ++index;
    ASSERT_LT(index, bank.sections.size());
    const auto pointers = bank.relocations(index);
    const auto list5 = readBankList(bank.sections[index], index, pointers, 5, 28);
    ASSERT_EQ(list5.size(), 3u);
    EXPECT_EQ(list5[2].key, 4052);
    EXPECT_EQ(list5[2].name, "bank5_2");
    const auto list9 = readBankList(bank.sections[index], index, pointers, 9, 24);
    ASSERT_EQ(list9.size(), 2u);
    EXPECT_EQ(list9[0].secondName, "ambience_alt");
    EXPECT_EQ(list9[1].secondName, "");
}

TEST_F(SampleInstallTest, TextPerLanguageWithPatch) {
    const auto english = loadLocalText(dir_->path(), 0);
    ASSERT_TRUE(english);
    EXPECT_EQ(english->get(0), sample::kPatchedTitle); // patch.000 comes first
    EXPECT_EQ(english->get(2), "");
    for (unsigned language = 1; language < 13; ++language) {
        const auto table = loadLocalText(dir_->path(), language);
        ASSERT_TRUE(table) << language;
        EXPECT_EQ(table->get(0), "Cairnrunner: Deepmarch");
        EXPECT_EQ(table->get(4), "\xC3\xA9p\xC3\xA9\x65");
    }
    EXPECT_FALSE(loadLocalText(dir_->path(), 13));
}

TEST_F(SampleInstallTest, ImagesIncludingTheSecondPart) {
    const vrx::BigfileSet set(dir_->path(), 1);
    const auto title = loadRawImage(set, sample::kTitleImage);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->width, sample::kTitleWidth);
    EXPECT_EQ(title->height, sample::kTitleHeight);
    EXPECT_EQ(title->pixels.size(), size_t(sample::kTitleWidth) * sample::kTitleHeight * 4);
    EXPECT_EQ(title->pixels[3], 255);
    const auto loading = loadRawImage(set, sample::kLoadingImage);
    ASSERT_TRUE(loading);
    EXPECT_EQ(loading->width, 16u);
    EXPECT_TRUE(std::filesystem::exists(dir_->path() / "bigfile.001"));
}

TEST(SampleKitPrograms, HelpAndRefusedOptionsWriteNothing) {
    // No kit program takes an option but --help: "--help" is no directory
    // to write an install into, nor is any other word that starts with '-'.
    const testkit::TempDir scratch;
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int exitCode;
        std::string out; ///< the start of the standard output
        std::string err;
    };
    const std::string sampleUsage = "usage: qz-make-sample DIR [SAVES]\n";
    const std::string fontUsage = "usage: qz-sample-font DIR\n";
    const Case cases[] = {
        {QZ_MAKE_SAMPLE_EXE, {"--help"}, 0, sampleUsage + "Writes the test kit's synthetic sample install", ""},
        {QZ_MAKE_SAMPLE_EXE, {"out", "--help"}, 0, sampleUsage, ""},
        {QZ_MAKE_SAMPLE_EXE, {"-h"}, 2, "", "qz-make-sample: unknown option -h\n" + sampleUsage},
        {QZ_MAKE_SAMPLE_EXE, {"out", "-x"}, 2, "", "qz-make-sample: unknown option -x\n" + sampleUsage},
        {QZ_MAKE_SAMPLE_EXE, {"--bogus", "--help"}, 2, "", "qz-make-sample: unknown option --bogus\n" + sampleUsage},
        {QZ_MAKE_SAMPLE_EXE, {}, 2, "", sampleUsage},
        {QZ_MAKE_SAMPLE_EXE, {"a", "b", "c"}, 2, "", sampleUsage},
        {QZ_SAMPLE_FONT_EXE, {"--help"}, 0, fontUsage + "Writes the sample install's game font", ""},
        {QZ_SAMPLE_FONT_EXE, {"--out", "dir"}, 2, "", "qz-sample-font: unknown option --out\n" + fontUsage},
        {QZ_SAMPLE_FONT_EXE, {"a", "b"}, 2, "", fontUsage},
        {QZ_RECORD_RANDOM_PROGRAMS_EXE, {"--help"}, 0, "usage: qz-record-random-programs OUT\n", ""},
        {QZ_RECORD_RANDOM_PROGRAMS_EXE, {"-o"}, 2, "",
         "qz-record-random-programs: unknown option -o\nusage: qz-record-random-programs OUT\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {c.program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const testkit::ProcessResult r = testkit::runProcess(argv, {}, scratch.path());
        const std::string call = std::filesystem::path(c.program).filename().string() + " " +
                                 (c.args.empty() ? std::string() : c.args.front());
        EXPECT_EQ(r.exitCode, c.exitCode) << call;
        EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << call;
        if (c.out.empty()) EXPECT_EQ(r.out, "") << call;
        EXPECT_EQ(r.err, c.err) << call;
    }
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << "a kit program wrote something";
}

/// The entries of `dir`, sorted; none when it does not exist.
std::vector<std::string> entriesOf(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A write that fails (a file-size limit with SIGXFSZ ignored stands for a
// full disk) fails the run and leaves no part of what the program was
// writing, no half install that looks like one, beside what was there; a
// listing that cannot be written fails the run too.
TEST(SampleKitPrograms, AFailedWriteFailsTheRunAndLeavesNoPartOfIt) {
    const testkit::TempDir scratch;
    testkit::writeFile(scratch / "kept" / "mine", {'m'});
    struct Case {
        const char* program;
        std::filesystem::path dir;     ///< the directory the program writes
        bool fullDisk;                 ///< else its standard output is /dev/full
        std::string err;               ///< the start of its standard error
        std::vector<std::string> left; ///< what `dir` holds afterwards (nothing: it is absent)
    };
    const Case cases[] = {
        {QZ_MAKE_SAMPLE_EXE, scratch / "fresh", true, "qz-make-sample: testkit: cannot write ", {}},
        {QZ_MAKE_SAMPLE_EXE, scratch / "kept", true, "qz-make-sample: testkit: cannot write ", {"mine"}},
        {QZ_SAMPLE_FONT_EXE, scratch / "font", true, "qz-sample-font: testkit: cannot write ", {}},
        {QZ_SAMPLE_FONT_EXE, scratch / "listed", false, "qz-sample-font: cannot write the standard output\n",
         {"font-page0-alpha.pgm", "font-page0.ppm", "font.json"}},
    };
    for (const Case& c : cases) {
        const std::string call = std::filesystem::path(c.program).filename().string() + " " + c.dir.string();
        const testkit::ProcessResult r =
            c.fullDisk ? testkit::runProcess(testkit::onAFullDisk({c.program, c.dir.string()}, 8))
                       : testkit::runProcess({"/bin/sh", "-c", "exec \"$0\" \"$1\" >/dev/full", c.program, c.dir.string()});
        EXPECT_EQ(r.exitCode, 1) << call << "\n" << r.err;
        EXPECT_TRUE(r.err.starts_with(c.err)) << call << "\n" << r.err;
        EXPECT_EQ(entriesOf(c.dir), c.left) << call;
        if (c.left.empty()) EXPECT_FALSE(std::filesystem::exists(c.dir)) << call;
    }
}

/// The regular files under `dir`, by their paths relative to it, sorted.
std::vector<std::string> filesUnder(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

// qz-make-sample killed while it writes bigfile.000 (the write that passes a
// file-size limit ends it with SIGXFSZ, at that byte): an install it was
// replacing keeps its old bigfile.000, a directory it was new to has none,
// every file it did write is whole, and the next run finishes over what the
// killed one left.
TEST_F(SampleInstallTest, AKilledRunLeavesEveryFileOldOrWholeNew) {
    const std::filesystem::path reference = dir_->path();
    const uintmax_t bigfile = std::filesystem::file_size(reference / "bigfile.000");
    const unsigned kibibytes = unsigned((bigfile - 1) / 1024);
    // Every other file fits under the limit, so that the run dies inside bigfile.000.
    for (const std::string& name : filesUnder(reference))
        if (name != "bigfile.000") ASSERT_LT(std::filesystem::file_size(reference / name), kibibytes * 1024u) << name;

    const testkit::TempDir scratch;
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    testkit::writeFile(scratch / "kept" / "bigfile.000", old);
    for (const char* dir : {"kept", "fresh"}) {
        SCOPED_TRACE(dir);
        const std::filesystem::path install = scratch / dir;
        const testkit::ProcessResult killed =
            testkit::runProcess(testkit::killedPastFileSize({QZ_MAKE_SAMPLE_EXE, install.string()}, kibibytes));
        EXPECT_EQ(killed.exitCode, 128 + SIGXFSZ) << killed.err;
        if (std::string_view(dir) == "kept")
            EXPECT_EQ(testkit::readFile(install / "bigfile.000"), old);
        else
            EXPECT_FALSE(std::filesystem::exists(install / "bigfile.000"));
        for (const std::string& name : filesUnder(install))
            if (!name.ends_with(".tmp") && name != "bigfile.000")
                EXPECT_EQ(testkit::readFile(install / name), testkit::readFile(reference / name)) << name;
    }

    const std::filesystem::path install = scratch / "kept";
    const testkit::ProcessResult again = testkit::runProcess({QZ_MAKE_SAMPLE_EXE, install.string()});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(filesUnder(install), filesUnder(reference));
    EXPECT_EQ(testkit::readFile(install / "bigfile.000"), testkit::readFile(reference / "bigfile.000"));
}

} // namespace
} // namespace qz::formats
