#include "formats/text/Language.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qz::formats {
namespace {

TEST(Language, EveryIndexIsFoundByEachOfItsSpellings) {
    ASSERT_EQ(kLanguageCount, 13u);
    for (unsigned i = 0; i < kLanguageCount; ++i) {
        const std::string name(languageName(i));
        ASSERT_EQ(name.rfind("lang_", 0), 0u) << i;
        EXPECT_EQ(parseLanguage(languageCode(i)), int(i)) << i;
        EXPECT_EQ(parseLanguage(name), int(i)) << i;
        EXPECT_EQ(parseLanguage(name.substr(5)), int(i)) << i;
        EXPECT_EQ(parseLanguage(std::to_string(i)), int(i)) << i;
        EXPECT_EQ(languageSpecMask(i), 1u << i);
    }
    EXPECT_EQ(languageCode(13), "");
    EXPECT_EQ(languageName(13), "");
    EXPECT_EQ(languageName(~0u), "");
}

TEST(Language, Parse) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"en-gb", 8},
        {"lang_ukenglish", 8},
        {"ukenglish", 8},
        {"en", 0},
        {"english", 0},
        {"portugese", 6},
        {"lang_portugese", 6},
        {"hu", 12},
        {"12", 12},
        {"0", 0},
        {"-0", 0},
        {"-00", 0},
        {"012", 12},
        {"13", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1x", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-99999999999999999999", std::nullopt},
        {"EN", std::nullopt},
        {"English", std::nullopt},
        {"lang_", std::nullopt},
        {"en-GB", std::nullopt},
        {"english ", std::nullopt},
        {"portuguese", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseLanguage(c.text), c.expected) << '"' << c.text << '"';
}

} // namespace
} // namespace qz::formats
