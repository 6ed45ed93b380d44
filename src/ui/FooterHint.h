#pragma once

#include <cstdint>

namespace qz::app {

/// One label of a menu footer's hint row.
struct FooterHint {
    float x = 0.0f;     ///< canvas x the label is centred on
    int16_t textId = 0; ///< localized text of the label
};

} // namespace qz::app
