#pragma once
// Runs a function on a new thread with a stack of a given size and waits for it.

#include <cstddef>
#include <functional>

#include "base/result.hpp"

namespace vantello {

// Fails only when the thread cannot be started or joined.
Status run_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace vantello
