#include "app/game/CallReport.h"

#include <algorithm>

namespace qz::app {

void CallList::observe(std::span<const int32_t> listed, int32_t caller, int32_t callee, int16_t number) {
    const auto isListed = [&](int32_t uid) { return std::find(listed.begin(), listed.end(), uid) != listed.end(); };
    if (!isListed(caller) && !isListed(callee)) return;
    const RecordedCall call{callee, number};
    if (std::find(calls.begin(), calls.end(), call) != calls.end()) return;
    calls.push_back(call);
}

std::string CallList::line() const {
    std::string text = "qz-game: calls";
    if (calls.empty()) text += " none";
    for (const RecordedCall& c : calls) text += " " + std::to_string(c.callee) + ":" + std::to_string(c.number);
    return text + "\n";
}

} // namespace qz::app
