#pragma once

// The game's global animation data ("pc-w\globalaniminfo.drm"): the table of
// predefined cinematic lights and the screen filter of the cinematic depth
// of field.

#include "fx/FilterResource.h"
#include "scene/model/Light.h"

#include <array>
#include <memory>
#include <optional>

namespace qz::vrx {
class BigfileSet;
struct Drm;
} // namespace qz::vrx

namespace qz::app {

/// The predefined lights and the depth-of-field filter. The file's ObjectBase
/// record holds a relocated pointer at byte 200 to the animation-info record
/// G: the section id of light k at G + 20 + 4k (k = 0..19) and of the filter
/// resource at G + 104; 0 and 0xFFFFFFFF mean none.
struct GlobalAnimInfo {
    /// Entries of the predefined light table.
    static constexpr size_t kLightCount = 20;

    /// Entry k: the light a stream light record with table word k uses;
    /// empty = no predefined light (the player uses a default one).
    std::array<std::optional<scene::Light>, kLightCount> lights;
    /// The screen filter of the cinematic depth of field; null when none.
    std::shared_ptr<const fx::FilterResource> filter;

    /// Everything empty.
    GlobalAnimInfo() = default;

    /// Reads "pc-w\globalaniminfo.drm" from `archives`. A missing file,
    /// ObjectBase section or pointer leaves everything empty; see the
    /// constructor from the parsed file for the rest. Throws the section
    /// file parser's vrx::FormatError for a malformed file.
    explicit GlobalAnimInfo(const vrx::BigfileSet& archives);

    /// Reads the parsed file. Entry k is filled from the dtpdata sections
    /// whose id is its slot's (each parsed as a light, formats::parseLight;
    /// the last one decides, and one of an unknown light kind leaves the
    /// entry empty) when the record's section holds G + 24 + 4k bytes; the
    /// filter (fx::loadFilterResource) when it holds G + 108 bytes. Slots
    /// past the section, ids 0 and 0xFFFFFFFF and ids naming no section
    /// leave their entry empty. The light reader's and the ObjectBase
    /// lookup's vrx::FormatError propagate.
    explicit GlobalAnimInfo(const vrx::Drm& file);
};

} // namespace qz::app
