#pragma once

// What the status text and the frame's 2D overlay keep from one drawn
// frame to the next (StatusOverlay.cpp, FrameOverlay.cpp).

#include "app/frame/FpsMeter.h"
#include "app/frame/LevelMap.h"
#include "app/frame/StatusLines.h"
#include "app/game/OverlayAssembly.h"
#include "app/game/PdaModelView.h"
#include "input/ControlSettings.h"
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
    std::vector<std::string> noLines;  ///< the status lines while the overlay is off (none)
    OverlayBatch batch;             ///< this frame's 2D overlay; keeps its capacity
    MenuHighlights highlights;      ///< the menu rows' highlight fades
    GalleryImage gallery;           ///< UI image 2 on the gallery screens
    PdaModelView pdaModel;          ///< the preview last drawn into the PDA backdrop
    MapCanvas map;                  ///< the level map picture of screen 12
    MapRenderMemory mapMemory;      ///< when the map was last rendered
    /// The level map's meshes by unit name (the units' PDA maps) and its
    /// icon models by object name, as the map renderer takes them; an
    /// absent unit map or icon model is kept as an empty mesh.
    std::map<std::string, MapMesh> unitMeshes;
    std::map<std::string, MapMesh> iconMeshes;
    /// The status text's control labels, made again only when the controls
    /// or the language they were made for change (not every frame).
    std::array<std::string, kOverlayControls.size()> controlLabels;
    std::optional<ControlSettings> labelledControls; ///< the controls the labels show; empty before the first
    int32_t labelledLanguage = -1;                   ///< the language they were made in
};

} // namespace qz::app
