#include "tools/asset/AssetTool.h"

#include "base/OptionValue.h"
#include "scene/model/SceneData.h"
#include "tools/asset/CommandLine.h"
#include "tools/asset/LoadDrm.h"
#include "tools/asset/MeshExport.h"
#include "tools/asset/ModelScene.h"
#include "tools/asset/Rasteriser.h"
#include "tools/asset/Sections.h"
#include "tools/asset/ShaderDis.h"
#include "tools/asset/ShaderSurvey.h"
#include "tools/asset/Stats.h"
#include "tools/asset/Textures.h"
#include "vrx/BigfileSet.h"

#include <exception>
#include <string>

namespace qz::tools::asset {
namespace {

constexpr uint32_t kSpecMask = 1;
constexpr int kRan = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

/// The `--size` of `line`, refused when the image could not sensibly be
/// held (before the scene is loaded).
int32_t imageSize(const CommandLine& line) {
    if (line.size < 0 || line.size > kMaxImageSize)
        throw optionOutOfRange("--size", std::to_string(line.size), "0.." + std::to_string(kMaxImageSize));
    return line.size;
}

/// Runs the command of `line` over `archives`; false when the command word
/// is unknown or its further requirements are not met.
bool runCommand(const CommandLine& line, const vrx::BigfileSet& archives, std::ostream& out, std::ostream& err) {
    const std::vector<std::string>& p = line.positional;
    const std::string& command = p[0];
    const std::string& drmPath = p[2];
    const bool hasOutput = !line.output.empty();
    if (command == "sections") {
        printSections(loadDrm(archives, drmPath), out);
    } else if (command == "textures") {
        printTextures(loadDrm(archives, drmPath), out);
    } else if (command == "dump-texture" && p.size() >= 4 && hasOutput) {
        const vrx::Drm drm = loadDrm(archives, drmPath);
        dumpTexture(drm, readUnsigned32(p[3], 0), line.output);
    } else if (command == "dump-mesh" && hasOutput) {
        dumpMeshes(loadModelScene(line.level, archives, p, line.deps), drmPath, line.output, line.textured, out, err);
    } else if (command == "stats") {
        printStats(loadModelScene(line.level, archives, p, line.deps), out);
    } else if (command == "render" && hasOutput) {
        const int32_t size = imageSize(line);
        renderScene(loadModelScene(line.level, archives, p, line.deps), line.view, size, line.textured, line.output);
    } else if (command == "shaders") {
        shadersCommand(archives, p, out);
    } else if (command == "shader-dis" && p.size() >= 4) {
        shaderDisCommand(archives, p, out);
    } else {
        return false;
    }
    return true;
}

} // namespace

int runAssetTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        const CommandLine line = parseCommandLine(args);
        if (line.positional.size() < 3) {
            err << kUsageText;
            return kUsage;
        }
        const vrx::BigfileSet archives(line.positional[1], kSpecMask);
        if (!runCommand(line, archives, out, err)) {
            err << kUsageText;
            return kUsage;
        }
        return kRan;
    } catch (const std::exception& e) {
        out.flush();
        err << "error: " << e.what() << '\n';
        return kFailed;
    }
}

} // namespace qz::tools::asset
