#include "app/selftest/Condition.h"

#include "app/selftest/ProbeNames.h"
#include "app/selftest/ScenarioError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace qz::app {
namespace {

using Json = nlohmann::json;

constexpr std::array<std::pair<std::string_view, OverMode>, 5> kOverModes = {{
    {"end", OverMode::End}, {"max", OverMode::Max}, {"min", OverMode::Min},
    {"any", OverMode::Any}, {"all", OverMode::All},
}};

OverMode readOver(const Json& value, const std::string& context) {
    if (value.is_string())
        for (const auto& [word, mode] : kOverModes)
            if (value.get_ref<const std::string&>() == word) return mode;
    scenarioError(context, "'over' is one of end, max, min, any, all");
}

// "visits", "clips" and "calls": a probe of the step's lists with a "seq"
// or "has" operator.
void readShorthand(Condition& c, const Json& object, const std::string& key, const Json& value,
                   const std::string& context) {
    if (!c.probe.empty() || object.contains("probe")) scenarioError(context, "'" + key + "' is its own probe");
    c.probe = key == "visits" ? "step.states" : key == "clips" ? "step.clips" : "step.calls";
    std::vector<std::string> list = readStringList(value, context, key);
    const char* op = key == "calls" ? "has" : "seq";
    (key == "calls" ? c.has : c.seq) = std::move(list);
    c.spec[op] = value;
}

void readKey(Condition& c, const Json& object, const std::string& key, const Json& value,
             const std::string& context) {
    if (key == "probe") {
        if (!value.is_string()) scenarioError(context, "'probe' wants a string");
        c.probe = value.get<std::string>();
    } else if (key == "visits" || key == "clips" || key == "calls") {
        readShorthand(c, object, key, value, context);
    } else if (key == "over") {
        c.over = readOver(value, context);
    } else if (key == "eq" || key == "ne") {
        checkScalar(context, value.type(), key);
        (key == "eq" ? c.eq : c.ne) = value;
        c.spec[key] = value;
    } else if (key == "min") {
        c.min = readOperand(value, context, key, c.spec);
    } else if (key == "max") {
        c.max = readOperand(value, context, key, c.spec);
    } else if (key == "near") {
        c.near = readOperand(value, context, key, c.spec);
    } else if (key == "tol") {
        c.tol = readOperand(value, context, key, c.spec);
    } else if (key == "in") {
        if (!value.is_array() || value.empty()) scenarioError(context, "'in' wants a non-empty array");
        for (const Json& element : value) checkScalar(context, element.type(), "in");
        c.in = std::vector<Json>(value.begin(), value.end());
        c.spec["in"] = value;
    } else if (key == "seq" || key == "has") {
        (key == "seq" ? c.seq : c.has) = readStringList(value, context, key);
        c.spec[key] = value;
    } else if (key != "note") {
        scenarioError(context, "unknown key '" + key + "'");
    }
}

bool hasOperator(const Condition& c) {
    return c.eq || c.ne || c.min || c.max || c.near || c.in || c.seq || c.has;
}

bool holdsInOrder(const std::vector<std::string>& list, const std::vector<std::string>& seq) {
    std::size_t next = 0;
    for (const std::string& s : list)
        if (next < seq.size() && s == seq[next]) ++next;
    return next == seq.size();
}

bool holdsAll(const ProbeValue& value, const std::vector<std::string>& has) {
    if (const std::string* s = value.string()) return std::find(has.begin(), has.end(), *s) != has.end();
    const auto* list = value.list();
    if (!list) return false;
    return std::all_of(has.begin(), has.end(), [&](const std::string& h) {
        return std::find(list->begin(), list->end(), h) != list->end();
    });
}

} // namespace

void checkScalar(const std::string& context, Json::value_t type, const std::string& key) {
    const bool scalar = type == Json::value_t::boolean || type == Json::value_t::string ||
                        type == Json::value_t::number_integer || type == Json::value_t::number_unsigned ||
                        type == Json::value_t::number_float;
    if (!scalar) scenarioError(context, "'" + key + "' wants a bool, number or string");
}

double readOperand(const Json& value, const std::string& context, const std::string& key, Json& spec) {
    if (!value.is_number()) scenarioError(context, "'" + key + "' wants a number");
    spec[key] = value;
    return value.get<double>();
}

std::vector<std::string> readStringList(const Json& value, const std::string& context, const std::string& key) {
    if (!value.is_array() || value.empty()) scenarioError(context, "'" + key + "' wants a non-empty array of strings");
    std::vector<std::string> list;
    list.reserve(value.size());
    for (const Json& element : value) {
        if (!element.is_string()) scenarioError(context, "'" + key + "' wants strings");
        list.push_back(element.get<std::string>());
    }
    return list;
}

Condition parseCondition(const Json& value, const std::string& context) {
    if (!value.is_object()) scenarioError(context, "a condition is an object");
    Condition c;
    for (const auto& [key, member] : value.items()) readKey(c, value, key, member, context);
    if (c.probe.empty()) scenarioError(context, "no 'probe' (or visits / clips / calls)");
    if (!isProbeName(c.probe)) scenarioError(context, "unknown probe '" + c.probe + "'");
    if (!hasOperator(c)) scenarioError(context, "probe '" + c.probe + "' has no operator");
    if (c.near) {
        if (!value.contains("tol")) scenarioError(context, "'near' wants a 'tol'");
        if (!(c.tol >= 0.0)) scenarioError(context, "'tol' goes with 'near' and is >= 0");
    } else if (value.contains("tol")) {
        scenarioError(context, "'tol' goes with 'near' and is >= 0");
    }
    if (c.probe.rfind("step.", 0) == 0 && c.over != OverMode::End)
        scenarioError(context, "step.* measurements cover the whole step: no 'over'");
    return c;
}

std::vector<Condition> parseConditions(const Json& value, const std::string& context) {
    std::vector<Condition> conditions;
    if (value.is_object()) {
        conditions.push_back(parseCondition(value, context));
    } else if (value.is_array()) {
        for (std::size_t n = 0; n < value.size(); ++n)
            conditions.push_back(parseCondition(value[n], context + "[" + std::to_string(n) + "]"));
    } else {
        scenarioError(context, "wants a condition object or an array of them");
    }
    return conditions;
}

bool Condition::matches(const ProbeValue& value) const {
    if (value.isNone()) return false;
    if (eq && !value.equals(*eq)) return false;
    if (ne && value.equals(*ne)) return false;
    if (min || max || near) {
        const double* d = value.number();
        if (!d || std::isnan(*d)) return false;
        if (min && !(*d >= *min)) return false;
        if (max && !(*d <= *max)) return false;
        if (near && !(std::fabs(*d - *near) <= tol)) return false;
    }
    if (in && std::none_of(in->begin(), in->end(), [&](const Json& j) { return value.equals(j); })) return false;
    if (seq) {
        const auto* list = value.list();
        if (!list || !holdsInOrder(*list, *seq)) return false;
    }
    if (has && !holdsAll(value, *has)) return false;
    return true;
}

} // namespace qz::app
