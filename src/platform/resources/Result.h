#pragma once
// A value or the reason it could not be had. Readers of outside files return this instead of throwing:
// the reason is a short sentence fit for one line of standard error.
#include <string>
#include <utility>
#include <variant>

namespace gk::resources {

struct Failure {
  std::string reason;
};

template <class T>
class Result {
 public:
  Result(T value) : state(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state(std::in_place_index<1>, std::move(failure.reason)) {}

  bool Ok() const { return state.index() == 0; }
  explicit operator bool() const { return Ok(); }

  T& operator*() & { return std::get<0>(state); }
  const T& operator*() const& { return std::get<0>(state); }
  T&& operator*() && { return std::get<0>(std::move(state)); }
  T* operator->() { return &std::get<0>(state); }
  const T* operator->() const { return &std::get<0>(state); }

  // The reason of a failed result; empty when the result holds a value.
  const std::string& Error() const {
    static const std::string none;
    return Ok() ? none : std::get<1>(state);
  }

 private:
  std::variant<T, std::string> state;
};

// A result that carries no value.
using Status = Result<std::monostate>;
inline Status Success() {
  return std::monostate{};
}

}  // namespace gk::resources
