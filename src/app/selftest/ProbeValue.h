#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

namespace qz::app {

/// The value one probe gives at one tick: a fact about the world or a
/// measurement of the running step. The alternatives, in kind order: none
/// (0: no such object, or no value), bool (1), number (2: a double; counts,
/// ticks, positions and angles), string (3: a state, clip or mode name) and
/// list of strings (4: an ordered list, such as the states visited).
struct ProbeValue {
    using Value = std::variant<std::monostate, bool, double, std::string, std::vector<std::string>>;

    Value value; ///< none unless set

    ProbeValue() = default;
    ProbeValue(bool b) : value(b) {}
    ProbeValue(double d) : value(d) {}
    ProbeValue(std::string s) : value(std::move(s)) {}
    ProbeValue(const char* s) : value(std::string(s)) {}
    ProbeValue(std::vector<std::string> list) : value(std::move(list)) {}

    /// The kind number: 0 none, 1 bool, 2 number, 3 string, 4 list.
    std::size_t kind() const { return value.index(); }

    bool isNone() const { return kind() == 0; }
    const bool* boolean() const { return std::get_if<bool>(&value); }
    const double* number() const { return std::get_if<double>(&value); }
    const std::string* string() const { return std::get_if<std::string>(&value); }
    const std::vector<std::string>* list() const { return std::get_if<std::vector<std::string>>(&value); }

    /// Whether `json` is of this value's kind and equal to it: a bool equals
    /// a JSON boolean of the same truth; a number any JSON number (integer or
    /// floating-point) within 0.000001 x max(1, |this|) of it (NaN equals
    /// nothing); a string a JSON string of the same bytes. None and lists
    /// equal nothing.
    bool equals(const nlohmann::json& json) const;

    friend bool operator==(const ProbeValue&, const ProbeValue&) = default;
};

/// The report's form of a value: none is null, a bool a JSON boolean, a
/// number the JSON floating-point round(1000 x) / 1000 (halves away from
/// zero), a string a JSON string, a list a JSON array of strings.
nlohmann::json reportValue(const ProbeValue& value);

} // namespace qz::app
