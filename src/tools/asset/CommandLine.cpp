#include "tools/asset/CommandLine.h"

namespace qz::tools::asset {

const char* const kUsageText =
    "usage:\n"
    "  qz-asset sections <gameDir> <drm>\n"
    "  qz-asset textures <gameDir> <drm>\n"
    "  qz-asset dump-texture <gameDir> <drm> <textureId> -o out.tga|out.dds\n"
    "  qz-asset dump-mesh <gameDir> <drm> -o out.obj [--textures] [--level|--deps]  (writes .mtl + tex_<id>.tga)\n"
    "  qz-asset stats <gameDir> <drm> [--level|--deps]\n"
    "  qz-asset render <gameDir> <drm> -o out.ppm [--view top|front|side] [--size N] [--textured] [--level|--deps]\n"
    "  qz-asset shaders <gameDir> all|<drm>        survey ShaderLib (type 9) D3D9 shaders: counts, opcodes, registers\n"
    "  qz-asset shader-dis <gameDir> <drm> <libId> [slot]   disassemble a ShaderLib section\n"
    "--level loads a unit DRM as a whole level (stream groups, IMFs, intros; transforms baked).\n"
    "<drm> is a bigfile path such as pc-w\\vessra.drm; ids accept 0x prefix.\n";

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == "-o" && hasValue) {
            line.output = args[++i];
        } else if (arg == "--view" && hasValue) {
            line.view = args[++i];
        } else if (arg == "--size" && hasValue) {
            line.size = std::stoi(args[++i], nullptr, 10);
        } else if (arg == "--textured" || arg == "--textures") {
            line.textured = true;
        } else if (arg == "--deps") {
            line.deps = true;
        } else if (arg == "--level") {
            line.level = true;
        } else {
            line.positional.push_back(arg);
        }
    }
    return line;
}

} // namespace qz::tools::asset
