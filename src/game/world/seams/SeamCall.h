#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace qz::game {

/// A call into a part of the game that is not built yet, held as data so
/// that its call sites already read as the final call (`player.tick(a, d,
/// dt)`, `enemies.syncUnits(units)`). Until the owning part fills it (or
/// replaces the member with the real operation), calling it does nothing
/// and returns a value-initialised result (false, 0, an empty optional).
/// Tests install fakes to check what the world asks of that part.
template <typename Signature>
class SeamCall;

template <typename R, typename... Args>
class SeamCall<R(Args...)> {
public:
    SeamCall() = default;
    template <typename F>
        requires std::is_invocable_r_v<R, F&, Args...>
    SeamCall(F f) : f_(std::move(f)) {}

    R operator()(Args... args) const {
        if (f_) return f_(std::forward<Args>(args)...);
        if constexpr (!std::is_void_v<R>) return R{};
    }
    /// Whether an implementation is installed.
    explicit operator bool() const { return bool(f_); }

private:
    std::function<R(Args...)> f_;
};

} // namespace qz::game
