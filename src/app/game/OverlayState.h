#pragma once

// What the status text and the frame's 2D overlay keep from one drawn
// frame to the next (StatusOverlay.cpp, FrameOverlay.cpp).

#include "app/frame/FpsMeter.h"
#include "app/frame/LevelMap.h"
#include "app/frame/StatusLines.h"
#include "app/game/OverlayAssembly.h"
#include "app/game/PdaModelView.h"
#include "ui/Hud.h"
#include "ui/OverlayBatch.h"

#include <array>
#include <optional>

#include <map>
#include <string>
#include <vector>

namespace qz::app {

/// The overlay's state across frames.
struct FrameOverlayState {
    FpsMeter fps;                   ///< the frame-rate meter
    StatusText status;                 ///< the status lines, formatted again only where they change
    RtStatusText rtStatus;             ///< the ray-tracing status line, made again only when it changes
    std::vector<std::string> noLines;  ///< the status lines while the overlay is off (none)
    OverlayBatch batch;             ///< this frame's 2D overlay; keeps its capacity
    KeptHud hud;                    ///< the HUD's quads, drawn again only when it changes
    bool listFromHud = false;       ///< `batch`'s list was begun by the HUD (KeptHud::drawFirst) and since only appended to
    GalleryImage gallery;           ///< UI image 2 on the gallery screens
    PdaModelView pdaModel;          ///< the preview last drawn into the PDA backdrop
    MapCanvas map;                  ///< the level map picture of screen 12
    MapRenderMemory mapMemory;      ///< when the map was last rendered
    /// The level map's meshes by unit name (the units' PDA maps) and its
    /// icon models by object name, as the map renderer takes them; an
    /// absent unit map or icon model is kept as an empty mesh.
    std::map<std::string, MapMesh> unitMeshes;
    std::map<std::string, MapMesh> iconMeshes;
    /// The status text's values, kept so their strings keep their capacity;
    /// the control labels in them are made again only when the controls
    /// are compiled again or the language changes (not every frame).
    StatusValues values;
    std::optional<uint64_t> labelledControls; ///< the controls revision the labels show; empty before the first
    int32_t labelledLanguage = -1;            ///< the language they were made in
};

} // namespace qz::app
