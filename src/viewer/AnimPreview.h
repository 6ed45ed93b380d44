#pragma once

#include "formats/anim/Clip.h"
#include "formats/ObjectBase.h"
#include "render/Renderer.h"
#include "scene/model/SceneData.h"
#include "scene/model/Vertex.h"
#include "viewer/ViewerOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::viewer {

/// The animation an `--anim` selector chose: the id of the animation section
/// to play and the name the object's list gives it (empty when none).
struct AnimSelection {
    uint32_t id = 0;
    std::string name;
};

/// Resolves an `--anim` selector against the object's animation list:
/// "#N" takes entry N (counted from 0; empty when N is negative or not below
/// the list's size); a selector of digits only is an animation id, named by
/// the first entry with that id; anything else is the name of an entry
/// (exact, case included), id 0 and no name when no entry has it.
std::optional<AnimSelection> resolveAnimSelector(std::string_view selector, const std::vector<formats::AnimRef>& list);

/// "anim " + the id in decimal, then " '" + name + "'" when there is a name.
std::string animLabel(const AnimSelection& selection);

/// The clip's length in seconds: frameTicks x frameCount / 3000.
double clipSeconds(const anim::Clip& clip);

/// What the animation query leaves: either the status the program ends
/// with, or the decoded clip and its label for the preview.
struct AnimQuery {
    std::optional<int> exitStatus;
    anim::Clip clip;
    std::string label;
};

/// The `--anim` / `--anim-list` query, run before any window exists. With
/// `animList` it prints the object's animation table on standard output
/// ("index\tid\tkeys\tseconds\tname", one row per list entry) and ends with
/// status 0; otherwise it resolves `anim` and decodes the chosen animation
/// section. Failures print one "qz-viewer: ..." line on standard error and
/// end with status 2 (no game directory or DRM, the DRM not in the
/// archives, a selector past the list, no animation section of that id) or
/// 1 (an error while opening, parsing or decoding).
AnimQuery runAnimQuery(const ViewerOptions& options);

/// Poses every mesh of `scene` that has skin weights and a skeleton of the
/// scene with `clip` at `seconds` (looping) and hands the posed vertices to
/// `renderer` under the mesh's index (`updateVertices`). Meshes that share a
/// skeleton share its matrices within the call; `buffer` holds the posed
/// vertices between calls. Returns how many meshes the renderer accepted.
unsigned poseAnimatedMeshes(const anim::Clip& clip, const scene::SceneData& scene, render::Renderer& renderer,
                            std::vector<scene::Vertex>& buffer, double seconds);

/// The overlay line of a running preview: "<label> | <keys> keys | t <time
/// in the loop> / <length> s (looping)"; the time in the loop is fmod of the
/// preview time by the length, so negative for a negative time.
std::string animOverlayLine(const anim::Clip& clip, const std::string& label, double seconds);

} // namespace qz::viewer
