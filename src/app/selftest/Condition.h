#pragma once

#include "app/selftest/ProbeValue.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qz::app {

/// How an expectation combines the values of a step's ticks ("over"): End
/// reads the probe once when the step ends; Max and Min test the largest or
/// smallest number seen; Any passes at the first matching tick; All fails at
/// the first tick that does not match.
enum class OverMode : uint8_t { End = 0, Max = 1, Min = 2, Any = 3, All = 4 };

/// One "until" or "expect" condition: a probe and the operators its value
/// must satisfy, all of them. Optional fields are engaged only when the
/// operator was given.
struct Condition {
    std::string probe;                    ///< the probe name; never empty after reading
    OverMode over = OverMode::End;        ///< how the step's values are combined
    nlohmann::json spec = nlohmann::json::object(); ///< the operators as written, for the report
    std::optional<nlohmann::json> eq;     ///< a boolean, number or string the value must equal
    std::optional<nlohmann::json> ne;     ///< a boolean, number or string the value must not equal
    std::optional<double> min;            ///< the value is a number not below this
    std::optional<double> max;            ///< the value is a number not above this
    std::optional<double> near;           ///< the value is a number within `tol` of this
    double tol = 0.0;                     ///< the tolerance of `near`, >= 0; 0 when "tol" is absent
    std::optional<std::vector<nlohmann::json>> in;  ///< the value equals one of these (non-empty)
    std::optional<std::vector<std::string>> seq;    ///< a list holding these strings in this order (non-empty)
    std::optional<std::vector<std::string>> has;    ///< a list holding all of these, or a string among them (non-empty)

    /// Whether `value` satisfies every operator given (`over` is not looked
    /// at). None matches nothing.
    bool matches(const ProbeValue& value) const;
};

/// An object gives one condition under `context`; an array one per element,
/// the n-th under `context` + "[n]"; anything else is the error "wants a
/// condition object or an array of them". Errors throw through scenarioError.
std::vector<Condition> parseConditions(const nlohmann::json& value, const std::string& context);

/// Reads one condition object (keys visited in sorted order), checking its
/// probe name and operators; throws through scenarioError under `context`.
Condition parseCondition(const nlohmann::json& value, const std::string& context);

/// The number of the operator `key` ("min", "max", "near", "tol"), copied
/// into `spec` under the key; not a number is "'<key>' wants a number".
double readOperand(const nlohmann::json& value, const std::string& context, const std::string& key,
                   nlohmann::json& spec);

/// Anything but a boolean, number or string is "'<key>' wants a bool, number or string".
void checkScalar(const std::string& context, nlohmann::json::value_t type, const std::string& key);

/// A non-empty array of strings ("'<key>' wants a non-empty array of
/// strings", "'<key>' wants strings").
std::vector<std::string> readStringList(const nlohmann::json& value, const std::string& context,
                                        const std::string& key);

} // namespace qz::app
