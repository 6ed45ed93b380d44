#pragma once

// The in-game cinematic player: plays one cinematic stream over the level's
// own scene in a drawing loop of its own, on the main thread, and hands the
// music and sound-effect buses back when it ends.

#include "app/frame/CinematicView.h"
#include "render/RenderCommon.h"

#include <optional>
#include <string>

namespace qz::app {

/// How a cinematic ended.
struct CinematicResult {
    int32_t frames = 0;   ///< frames drawn
    bool skipped = false; ///< Esc skipped it
    bool closed = false;  ///< the window was closed
    /// The last frame, read back when the view's frame limit ended it.
    std::optional<render::Image> image;
};

/// Plays "pc-w\cinstream\<name>.mul" with `view` to its end, a skip, the
/// window's close or the view's frame limit. Throws std::runtime_error
/// "pc-w\cinstream\<name>.mul not in bigfile" for a missing stream,
/// vrx::FormatError "cine: no frames" for a stream without frames and the
/// stream parser's errors; nothing is drawn before the set-up succeeded.
/// The music and sound-effect buses, silenced while it plays, are given
/// back the view's volumes on every way out once the sound started, an
/// exception from the loop included. The renderer keeps the cinematic
/// scene; the caller uploads its own again.
CinematicResult playCinematic(const std::string& name, CinematicView& view);

} // namespace qz::app
