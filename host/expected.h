#pragma once
// What host code that can fail returns: the result, or why it failed in words for the user
// (the system's own: strerror's text, SDL's message), which the caller puts after what it was
// doing ("cannot read the key script keys.txt: " + why). The subset of C++23's
// std::expected<T, std::string> that the tree uses, so it can become that.

#include <optional>
#include <string>
#include <utility>
#include <variant>

// has_value and error keep std::expected's names, so that the type can become that one.
// NOLINTBEGIN(readability-identifier-naming)

// Why something failed; made by the failing function, given back in an Expected.
struct Failure {
    std::string why;
};

template <class T>
class [[nodiscard]] Expected {
  public:
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& operator*() { return std::get<0>(state_); }
    const T& operator*() const { return std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }
    // Why it failed; only when it did.
    const std::string& error() const { return std::get<1>(state_).why; }

  private:
    std::variant<T, Failure> state_;
};

// Done, or why not.
template <>
class [[nodiscard]] Expected<void> {
  public:
    Expected() = default;
    Expected(Failure failure) : failure_(std::move(failure)) {}

    bool has_value() const { return !failure_.has_value(); }
    explicit operator bool() const { return has_value(); }
    const std::string& error() const { return failure_->why; }

  private:
    std::optional<Failure> failure_;
};

// NOLINTEND(readability-identifier-naming)
