#include "settings/GraphicsOption.h"

#include "settings/Numbers.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

namespace qz::app {
namespace {

// Each option sets one member of the graphics record, in the syntax its
// member type implies (a word, an integer, a real, on/off).

using GraphicsMember = std::variant<std::string GraphicsSettings::*, int32_t GraphicsSettings::*,
                                    float GraphicsSettings::*, bool GraphicsSettings::*,
                                    std::optional<bool> GraphicsSettings::*>;

struct GraphicsOption {
    std::string_view name;
    GraphicsMember member;
};

const GraphicsOption kGraphicsOptions[] = {
    {"--preset", &GraphicsSettings::preset},
    {"--msaa", &GraphicsSettings::msaa},
    {"--shadows", &GraphicsSettings::shadows},
    {"--fxaa", &GraphicsSettings::fxaa},
    {"--hdr", &GraphicsSettings::hdr},
    {"--rt", &GraphicsSettings::rt},
    {"--rt-quality", &GraphicsSettings::rtQuality},
    {"--rt-lights", &GraphicsSettings::rtLights},
    {"--rt-reflections", &GraphicsSettings::rtReflections},
    {"--rt-ao", &GraphicsSettings::rtAo},
    {"--rt-gi", &GraphicsSettings::rtGi},
    {"--water", &GraphicsSettings::water},
    {"--water-detail", &GraphicsSettings::waterDetail},
    {"--water-color", &GraphicsSettings::waterColor},
    {"--ocean", &GraphicsSettings::ocean},
    {"--atmosphere", &GraphicsSettings::atmosphere},
    {"--shafts", &GraphicsSettings::lightShafts},
    {"--weather", &GraphicsSettings::weather},
    {"--brightness", &GraphicsSettings::brightness},
    {"--tonemap", &GraphicsSettings::tonemap},
    {"--upscaler", &GraphicsSettings::upscaler},
    {"--fsr-quality", &GraphicsSettings::fsrQuality},
    {"--sharpness", &GraphicsSettings::sharpness},
    {"--frame-generation", &GraphicsSettings::frameGeneration},
    {"--fx", &GraphicsSettings::effects},
    {"--anti-lag", &GraphicsSettings::antiLag},
};

bool onOff(std::string_view name, std::string_view text) {
    if (text == "on") return true;
    if (text == "off") return false;
    throw std::runtime_error(std::string(name) + " wants on or off");
}

void apply(const GraphicsOption& option, const char* value, GraphicsSettings& g) {
    struct Apply {
        GraphicsSettings& g;
        std::string_view name;
        const char* value;
        void operator()(std::string GraphicsSettings::*m) const { g.*m = value; }
        void operator()(int32_t GraphicsSettings::*m) const { g.*m = integerValue(value); }
        void operator()(float GraphicsSettings::*m) const { g.*m = narrowToFloat(realValue(value)); }
        void operator()(bool GraphicsSettings::*m) const { g.*m = onOff(name, value); }
        void operator()(std::optional<bool> GraphicsSettings::*m) const { g.*m = onOff(name, value); }
    };
    std::visit(Apply{g, option.name, value}, option.member);
}

} // namespace

bool parseGraphicsOption(GraphicsSettings& graphics, std::string_view name, const char* value) {
    if (name == "--shaders") {
        const std::string_view word = value;
        if (word == "original") graphics.originalShaders = true;
        else if (word == "generic") graphics.originalShaders = false;
        else throw std::runtime_error("--shaders wants original or generic");
        return true;
    }
    for (const GraphicsOption& option : kGraphicsOptions)
        if (option.name == name) return (apply(option, value, graphics), true);
    return false;
}

} // namespace qz::app
