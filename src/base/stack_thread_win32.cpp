/*
 * Runs the caller's function on a new Windows thread started with the given stack reservation, and
 * blocks until that thread ends before closing its handle.
 */
#include "base/stack_thread.hpp"

#include <process.h>
#include <windows.h>

namespace vantello {

namespace {

unsigned __stdcall trampoline(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return 0;
}

}  // namespace

Status run_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  void* arg = const_cast<std::function<void()>*>(&body);
  auto handle = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), trampoline, arg,
                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!handle) return fail("cannot start a thread");
  // Any wait result other than the thread's end counts as a failed join.
  const bool joined = WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0;
  CloseHandle(handle);
  if (!joined) return fail("cannot join a thread");
  return Done{};
}

}  // namespace vantello
