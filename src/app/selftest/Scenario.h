#pragma once

#include "app/selftest/Condition.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::app {

/// What a step is about, for the frame taken at its end: an enemy, a
/// placed object or a motorcycle, named by uid ("enemy.31", "object.101",
/// "bike.401").
struct StepSubject {
    enum class Kind { Enemy, Object, Bike };
    Kind kind = Kind::Object;
    int32_t uid = 0;
    /// The name as the scenario gives it.
    std::string name() const;
};

/// One step of a scenario: played for `ticks` world ticks at most, driven
/// by its input script and autopilot plan, ended early when every `until`
/// condition holds, passed when its `expect` conditions hold.
struct ScenarioStep {
    std::string id;                     ///< non-empty, unique among the scenario's steps
    std::string input;                  ///< input script text, may be empty
    std::string plan;                   ///< autopilot plan text, may be empty
    int64_t ticks = 1;                  ///< the step's length in world ticks (60 a second), >= 1
    std::vector<Condition> until;       ///< may be empty; every element has the mode End
    std::vector<Condition> expect;      ///< at least one
    std::vector<nlohmann::json> fixtures; ///< the step's fixture list
    std::optional<StepSubject> subject;   ///< "subject": what the step's frame shows
};

/// A whole self-test scenario file, checked before the game starts.
struct Scenario {
    std::string name;         ///< non-empty
    std::string file;         ///< the path it was loaded from, unchanged
    std::string chapter;      ///< free text, may be empty
    std::string walkthrough;  ///< free text, may be empty
    std::string level;        ///< level file to enter by; empty when absent
    std::array<float, 4> spawn{}; ///< x, y, z and yaw in degrees; meaningful only when `hasSpawn`
    bool hasSpawn = false;    ///< "spawn" was given
    int32_t startChapter = -1; ///< chapter index 0..8 to enter by, -1 when absent
    int32_t levelChapter = -1; ///< chapter index 0..8 assumed while playing `level`, -1 when absent
    std::string load;         ///< save slot to enter by; empty when absent
    bool cinematics = false;  ///< play cinematics during the run
    bool stopOnFail = true;   ///< stop the run at the first failed step
    std::vector<nlohmann::json> fixtures; ///< the scenario's own fixture list
    std::vector<ScenarioStep> steps;      ///< at least one, in file order
};

/// Reads, parses and checks the scenario file at `path`. Throws
/// std::runtime_error with the first problem: "self-test: cannot read
/// <path>", "self-test <path>: <JSON parser message>", or "self-test
/// <context>: <message>" (see scenarioError); nothing is returned in part.
Scenario loadScenario(std::string_view path);

/// loadScenario after the file is read: `text` is the file's content and
/// `path` its name (kept in `file` and used in JSON syntax errors).
/// Comments (// and /* */) are skipped; nesting deeper than
/// kMaxScenarioDepth arrays and objects is refused as a syntax error.
Scenario parseScenario(std::string_view text, std::string_view path);

/// The deepest nesting of arrays and objects a scenario may hold.
inline constexpr int kMaxScenarioDepth = 100;

/// An optional string key of `root`: empty when absent; "'<key>' wants a
/// string" (context "scenario") for any other type.
std::string readOptionalString(const nlohmann::json& root, const std::string& key);

/// A string unchanged, or an array of strings each followed by "\n";
/// "'<key>' wants a string or an array of lines", "'<key>' wants an array of
/// strings" under `context`.
std::string readText(const nlohmann::json& value, const std::string& context, const std::string& key);

/// An array of exactly `count` numbers as floats; anything else, and a
/// number outside the float range, is "wants <count> numbers" under `context`.
std::vector<float> readNumbers(const nlohmann::json& value, const std::string& context, std::size_t count);

} // namespace qz::app
