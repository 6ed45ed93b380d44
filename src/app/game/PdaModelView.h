#pragma once

// The turning preview of the PDA's weapons and collectibles pages: the
// selected row's model drawn into the PDA backdrop (UI image 1) by the
// software rasteriser, again only when the model, its rectangle or the
// backdrop change.

#include "app/front/MapModels.h"
#include "app/menu/Menu.h"
#include "ui/Backdrop.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qz::app {

/// A model to show and its rectangle in the wide backdrop's pixels (x, y,
/// w, h; the narrow backdrop is drawn 160 pixels further left).
struct PdaModelRequest {
    std::string model;
    std::array<int32_t, 4> rect{};
};

/// The last preview drawn into the backdrop.
struct PdaModelView {
    std::string model;            ///< its model name; empty before the first
    std::array<int32_t, 4> rect{}; ///< its rectangle as asked for
    std::string backdrop;         ///< the backdrop it was drawn into
};

/// The preview the top screen asks for: on the weapons page (13) the model
/// of the weapon row at the cursor at (573, 214, 422, 163); on a
/// collectibles list (15) the model of the item at the cursor, when it has
/// no picture sprite and names a model, at (580, 193, 433, 167); none on
/// any other screen or row.
std::optional<PdaModelRequest> pdaModelRequest(const Menu& menu);

/// Loads a model by name; throws vrx::FormatError when it cannot be read.
using ModelSource = std::function<const MapModel*(const std::string& name)>;

/// Draws `request` into the backdrop's image when its model, rectangle or
/// the backdrop's name differ from `last` (x less 160 on "pda_bg_960"),
/// remembers them and raises the backdrop's generation; true when it drew.
/// A model that cannot be loaded draws the empty frame, so no earlier
/// preview stays.
bool updatePdaModelView(PdaModelView& last, Backdrop& backdrop, const PdaModelRequest& request,
                        const ModelSource& models);

} // namespace qz::app
