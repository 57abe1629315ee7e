#pragma once
// A value or an error text, for failures that travel as values. GCC 12 has no std::expected.

#include <string>
#include <utility>
#include <variant>

namespace vantello {

template <class E>
struct Failure {
  E error;
};

template <class E>
Failure(E) -> Failure<E>;
inline Failure<std::string> fail(std::string text) {
  return {std::move(text)};
}

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <class F>
  Result(Failure<F> failure) : state_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const E& error() const { return std::get<1>(state_); }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, E> state_;
};

// Success that carries nothing.
struct Done {};

using Status = Result<Done>;

}  // namespace vantello
