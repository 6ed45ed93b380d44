#include "cine/movie/SubtitleLines.h"

namespace qz::app {

void SubtitleLines::show(std::string_view text) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) {
            if (!newer.empty()) older = std::move(newer);
            newer.assign(text.substr(start, end - start));
            countdown = kHoldTicks;
        }
        start = end + 1;
    }
}

void SubtitleLines::advance(double ticks) {
    countdown -= ticks;
    if (countdown <= 0.0) {
        older = std::move(newer);
        newer.clear();
        countdown = kHoldTicks;
    }
}

} // namespace qz::app
