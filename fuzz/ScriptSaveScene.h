// What the script-state fuzz targets share: the test kit's save scene (a
// runtime with a thread asleep, one waiting, timers, sensors, messages, aux
// instances, spawned and moved objects), the JSON of an input, and the
// errors a refusal may raise.
#pragma once

#include "Check.h"
#include "script/SaveFixture.h"
#include "vrx/FormatError.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace qz::fuzz {

/// The input as JSON; none when it does not parse.
inline std::optional<nlohmann::json> inputJson(const uint8_t* data, size_t size) {
    nlohmann::json j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

/// Runs `restore`; true when it took the state. A refusal may only raise the
/// JSON library's errors, the number conversions' invalid_argument and
/// out_of_range, or a FormatError; anything else traps.
template <typename F>
bool refusedCleanly(F&& restore) {
    try {
        restore();
        return true;
    } catch (const nlohmann::json::exception&) {
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    } catch (const vrx::FormatError&) {
    } catch (...) {
        checkThat(false, "a refusal raised an error of another kind");
    }
    return false;
}

/// 60 ticks of the scripts with the player standing still.
inline void runSixtyTicks(script::Runtime& rt) {
    for (int i = 0; i < 60; ++i) rt.tick({});
}

} // namespace qz::fuzz
