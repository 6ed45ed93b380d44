#include "app/game/PdaModelView.h"

#include "vrx/FormatError.h"

#include <algorithm>

namespace qz::app {

std::optional<PdaModelRequest> pdaModelRequest(const Menu& menu) {
    const int32_t cursor = menu.cursor_;
    if (cursor < 0) return std::nullopt;
    if (menu.top() == screen::kWeapons) {
        if (size_t(cursor) >= menu.weapons_.size()) return std::nullopt;
        return PdaModelRequest{menu.weapons_[size_t(cursor)].objectName, {573, 214, 422, 163}};
    }
    if (menu.top() == screen::kCollectibleList) {
        const std::vector<PdaItemRow>& items = menu.collectibles_[size_t(std::clamp(menu.collectibleCategory_, 0, 3))];
        if (size_t(cursor) >= items.size()) return std::nullopt;
        const PdaItemRow& item = items[size_t(cursor)];
        if (item.spriteId != 0 || item.modelName.empty()) return std::nullopt;
        return PdaModelRequest{item.modelName, {580, 193, 433, 167}};
    }
    return std::nullopt;
}

bool updatePdaModelView(PdaModelView& last, Backdrop& backdrop, const PdaModelRequest& request,
                        const ModelSource& models) {
    if (request.model == last.model && request.rect == last.rect && backdrop.name == last.backdrop) return false;
    static const MapModel kNoModel;
    const MapModel* model = &kNoModel;
    try {
        if (models)
            if (const MapModel* loaded = models(request.model)) model = loaded;
    } catch (const vrx::FormatError&) {
        // a model the archives do not hold: the frame shows empty
    }
    const auto [x, y, w, h] = request.rect;
    renderMapImage(backdrop.image, backdrop.name == "pda_bg_960" ? x - 160 : x, y, w, h, *model);
    last = {request.model, request.rect, backdrop.name};
    ++backdrop.generation;
    return true;
}

} // namespace qz::app
