#include "save/BoundedJson.h"

#include "save/SaveError.h"

#include <string>

namespace qz::save {

nlohmann::json parseBoundedJson(std::string_view text) {
    using Event = nlohmann::json::parse_event_t;
    // `depth` counts the containers enclosing the event.
    const nlohmann::json::parser_callback_t refuseDeep = [](int depth, Event event, nlohmann::json&) {
        if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxJsonDepth)
            throw SaveError("bad save data: JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
        return true;
    };
    return nlohmann::json::parse(text.begin(), text.end(), refuseDeep, true, false);
}

} // namespace qz::save
