#include "formats/text/Language.h"
#include "settings/NameTables.h"
#include "settings/Options.h"
#include "settings/Settings.h"
#include "settings/WeaponName.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::app {
namespace {

TEST(Records, OptionsDefaults) {
    const Options o;
    EXPECT_EQ(o.chapter, -1);
    EXPECT_EQ(o.introFrames, -1);
    EXPECT_EQ(o.die, -1.0);
    EXPECT_EQ(o.renderHz, 0.0);
    EXPECT_EQ(o.renderer, "auto");
    EXPECT_EQ(o.width, 1280);
    EXPECT_EQ(o.height, 720);
    EXPECT_EQ(o.fov, 60.0f);
    EXPECT_TRUE(o.vsync);
    EXPECT_EQ(o.frames, 0);
    EXPECT_FALSE(o.spawn);
    EXPECT_FALSE(o.camera);
    EXPECT_FALSE(o.weapon);
    EXPECT_EQ(o.language, "en");
    EXPECT_EQ(o.tailoring, (std::array<int32_t, 4>{1, 1, 1, 1}));
    EXPECT_EQ(o.graphics, GraphicsSettings());
    EXPECT_EQ(o.controls, ControlSettings());
    EXPECT_EQ(o.savedControls, ControlSettings());
    EXPECT_EQ(o.compiledBindings, compileBindings(ControlSettings()));
    EXPECT_EQ(o.resolvedGraphics, ResolvedGraphics()) << "not resolved until the command line is read";
}

TEST(Records, ResolvedGraphicsDefaults) {
    const ResolvedGraphics r;
    EXPECT_EQ(r.msaaSamples, 1);
    EXPECT_EQ(r.rtQuality, 2);
    EXPECT_EQ(r.fsrQuality, 1);
    EXPECT_TRUE(r.oceanFft);
    EXPECT_TRUE(r.originalShaders);
    EXPECT_TRUE(r.lightShafts);
    EXPECT_TRUE(r.effects);
    EXPECT_EQ(r.brightness, 1.0f);
    EXPECT_EQ(r.sharpness, 0.5f);
}

TEST(Records, SettingsDefaults) {
    const Settings s;
    EXPECT_EQ(s.gameDir, "");
    EXPECT_EQ(s.renderer, "auto");
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.height, 720);
    EXPECT_EQ(s.fov, 60.0f);
    EXPECT_TRUE(s.vsync);
    EXPECT_TRUE(s.updatesEnabled);
    EXPECT_EQ(s.updateChannel, "stable");
    EXPECT_EQ(s.manifestUrl.rfind("https://", 0), 0u);
    EXPECT_EQ(s.sfxVolume, 8);
    EXPECT_EQ(s.language, "en");
    const GraphicsSettings& g = s.graphics;
    EXPECT_EQ(g.preset, "enhanced");
    EXPECT_EQ(g.msaa, 0);
    EXPECT_FALSE(g.shadows.has_value());
    EXPECT_FALSE(g.originalShaders.has_value());
    EXPECT_EQ(g.rtQuality, "medium");
    EXPECT_EQ(g.ocean, "fft");
    EXPECT_EQ(g.tonemap, "original");
    EXPECT_EQ(g.fsrQuality, "quality");
    EXPECT_TRUE(g.effects);
}

TEST(NameTables, OrderAndLookup) {
    EXPECT_EQ(indexOfName(kRendererNames, "vulkan"), 1);
    EXPECT_EQ(indexOfName(kRendererNames, "opengl"), 2);
    EXPECT_EQ(indexOfName(kPresetNames, "enhanced"), 0);
    EXPECT_EQ(indexOfName(kPresetNames, "Enhanced"), std::nullopt);
    EXPECT_EQ(indexOfName(kWaterColorNames, "clear"), 7);
    EXPECT_EQ(indexOfName(kFsrQualityNames, "ultra_performance"), 4);
    EXPECT_EQ(indexOfName(kTonemapNames, ""), std::nullopt);
    EXPECT_EQ(kMsaaValues, (std::array<int, 5>{0, 1, 2, 4, 8}));
}

TEST(NameTables, MenuLanguagesAreTenCodes) {
    std::string codes;
    for (int index : kMenuLanguages) codes += std::string(formats::languageCode(unsigned(index))) + " ";
    EXPECT_EQ(codes, "en fr it de es ru pl cs hu nl ");
    for (const char* absent : {"ja", "pt", "en-gb"}) {
        const auto index = formats::parseLanguage(absent);
        ASSERT_TRUE(index) << absent;
        EXPECT_EQ(std::find(kMenuLanguages.begin(), kMenuLanguages.end(), *index), kMenuLanguages.end()) << absent;
    }
}

TEST(WeaponNames, ShortNamesToIndices) {
    const char* names[] = {"pistols", "uzi", "shotgun", "speargun", "vuzovozivu", "rifle", "tranquilizer"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(game::weaponFromName(names[i]), i) << names[i];
    for (const char* bad : {"Uzi", "", "pistol", "uzi "}) EXPECT_EQ(game::weaponFromName(bad), std::nullopt) << bad;
}

} // namespace
} // namespace qz::app
