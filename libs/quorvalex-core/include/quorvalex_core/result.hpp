/*
 * Carries a success or a failure through one return value. A function returns a plain value, or
 * err(...), whose Err wrapper converts to the Result type of that function whatever its T is.
 * Callers test ok() first, because value() and error() each assert their own side.
 */
#pragma once
// A value or an error, for failures that are part of normal operation.
// Exceptions are kept for faults: a job that throws "does not complete".

#include <cassert>
#include <utility>
#include <variant>

namespace quorvalex_core {

template <class E>
struct Err {
  E error;
};

template <class E>
Err<std::decay_t<E>> err(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  // Alternatives are chosen by index, so T and E may be the same type.
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Err<E> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}
  // Converts the error on the way in: err("text") holds a const char* and still fits a Result
  // whose E is std::string.
  template <class F>
  Result(Err<F> failure) : state_(std::in_place_index<1>, E(std::move(failure.error))) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // With NDEBUG the assert is gone, but std::get still throws std::bad_variant_access on a
  // failure.
  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  E& error() & { assert(!ok()); return std::get<1>(state_); }
  const E& error() const& { assert(!ok()); return std::get<1>(state_); }
  E&& error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, E> state_;
};

// A variant cannot hold void, so a flag marks failure; `return {};` means success, and E must be
// default-constructible.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(Err<E> failure) : error_(std::move(failure.error)), failed_(true) {}
  template <class F>
  Result(Err<F> failure) : error_(E(std::move(failure.error))), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }

  E& error() & { assert(failed_); return error_; }
  const E& error() const& { assert(failed_); return error_; }
  E&& error() && { assert(failed_); return std::move(error_); }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace quorvalex_core
