#include "viewer/AnimPreview.h"

#include "formats/anim/BoneMatrices.h"
#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <glm/mat4x4.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace qz::viewer {
namespace {

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

/// The first animation section with `id`, or null.
const vrx::Drm::Section* animationSection(const vrx::Drm& drm, uint32_t id) {
    for (const vrx::Drm::Section& s : drm.sections)
        if (s.type == vrx::section::kAnimation && s.id == id) return &s;
    return nullptr;
}

anim::Clip decode(const vrx::Drm::Section& section) { return anim::decodeClip(section.data.data, section.data.size); }

/// The `--anim-list` table.
void printList(const vrx::Drm& drm, const std::vector<formats::AnimRef>& list) {
    std::printf("index\tid\tkeys\tseconds\tname\n");
    for (size_t j = 0; j < list.size(); ++j) {
        const uint32_t id = uint32_t(list[j].id);
        const char* name = list[j].name.c_str();
        const vrx::Drm::Section* section = animationSection(drm, id);
        if (section == nullptr) {
            std::printf("#%zu\t%u\t%u\t%.2f\t%s\n", j, id, 0u, 0.0, name);
            continue;
        }
        try {
            const anim::Clip clip = decode(*section);
            std::printf("#%zu\t%u\t%u\t%.2f\t%s\n", j, id, unsigned(clip.frameCount), clipSeconds(clip), name);
        } catch (const std::exception& e) {
            std::printf("#%zu\t%u\t-\t-\t%s (%s)\n", j, id, name, e.what());
        }
    }
}

AnimQuery ended(int status) { return AnimQuery{status, {}, {}}; }

/// The query's steps after the argument check; may throw.
AnimQuery queryArchives(const ViewerOptions& options) {
    const vrx::BigfileSet archives(options.gameDir, 1);
    std::optional<std::vector<uint8_t>> bytes = archives.read(options.drm);
    if (!bytes) {
        std::fprintf(stderr, "qz-viewer: %s not in bigfile\n", options.drm.c_str());
        return ended(2);
    }
    const vrx::Drm drm = vrx::parseDrm(std::move(*bytes));
    const std::vector<formats::AnimRef> list = formats::objectAnimations(drm);
    if (options.animList) {
        printList(drm, list);
        return ended(0);
    }
    const std::optional<AnimSelection> selection = resolveAnimSelector(options.anim, list);
    if (!selection) {
        std::fprintf(stderr, "qz-viewer: --anim %s: list has %zu entries\n", options.anim.c_str(), list.size());
        return ended(2);
    }
    const vrx::Drm::Section* section = animationSection(drm, selection->id);
    if (section == nullptr) {
        std::fprintf(stderr, "qz-viewer: --anim %s: no such animation in %s\n", options.anim.c_str(),
                     options.drm.c_str());
        return ended(2);
    }
    return AnimQuery{std::nullopt, decode(*section), animLabel(*selection)};
}

} // namespace

std::optional<AnimSelection> resolveAnimSelector(std::string_view selector,
                                                 const std::vector<formats::AnimRef>& list) {
    if (!selector.empty() && selector[0] == '#') {
        const std::string rest(selector.substr(1));
        const long long n = std::strtoll(rest.c_str(), nullptr, 10);
        if (n < 0 || uint64_t(n) >= list.size()) return std::nullopt;
        return AnimSelection{uint32_t(list[size_t(n)].id), list[size_t(n)].name};
    }
    if (allDigits(selector)) {
        const uint32_t id = uint32_t(std::strtoull(std::string(selector).c_str(), nullptr, 10));
        for (const formats::AnimRef& entry : list)
            if (uint32_t(entry.id) == id) return AnimSelection{id, entry.name};
        return AnimSelection{id, {}};
    }
    for (const formats::AnimRef& entry : list)
        if (entry.name == selector) return AnimSelection{uint32_t(entry.id), entry.name};
    return AnimSelection{0, {}};
}

std::string animLabel(const AnimSelection& selection) {
    std::string label = "anim " + std::to_string(selection.id);
    if (!selection.name.empty()) label += " '" + selection.name + "'";
    return label;
}

double clipSeconds(const anim::Clip& clip) { return double(clip.frameTicks) * double(clip.frameCount) / 3000.0; }

AnimQuery runAnimQuery(const ViewerOptions& options) {
    if (options.gameDir.empty() || options.drm.empty()) {
        std::fprintf(stderr, "qz-viewer: --anim/--anim-list need --game-dir and --drm\n");
        return ended(2);
    }
    try {
        return queryArchives(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qz-viewer: --anim: %s\n", e.what());
        return ended(1);
    }
}

unsigned poseAnimatedMeshes(const anim::Clip& clip, const scene::SceneData& scene, render::Renderer& renderer,
                            std::vector<scene::Vertex>& buffer, double seconds) {
    std::vector<std::optional<std::vector<glm::mat4>>> skinning(scene.skeletons.size());
    unsigned accepted = 0;
    for (size_t i = 0; i < scene.meshes.size(); ++i) {
        const scene::Mesh& mesh = scene.meshes[i];
        if (mesh.skinWeights.empty() || mesh.skeleton < 0 || size_t(mesh.skeleton) >= scene.skeletons.size())
            continue;
        std::optional<std::vector<glm::mat4>>& slot = skinning[size_t(mesh.skeleton)];
        if (!slot) {
            const scene::Skeleton& skeleton = scene.skeletons[size_t(mesh.skeleton)];
            const anim::Pose pose = clip.sample(skeleton, true, seconds);
            const std::vector<glm::mat4> bones = anim::boneMatrices(skeleton, pose.data(), pose.size());
            slot = anim::skinMatrices(skeleton, bones.data(), bones.size());
        }
        mesh.skin(slot->data(), slot->size(), buffer, glm::mat4(1.0f));
        if (renderer.updateVertices(i, buffer.data(), buffer.size())) ++accepted;
    }
    return accepted;
}

std::string animOverlayLine(const anim::Clip& clip, const std::string& label, double seconds) {
    const double length = clipSeconds(clip);
    char line[512];
    std::snprintf(line, sizeof line, "%s | %u keys | t %.2f / %.2f s (looping)", label.c_str(),
                  unsigned(clip.frameCount), std::fmod(seconds, length), length);
    return line;
}

} // namespace qz::viewer
