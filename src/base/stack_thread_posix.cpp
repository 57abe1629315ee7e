/*
 * Starts a POSIX thread whose stack size is set through thread attributes, runs the caller's
 * function on it through a trampoline, and joins it before returning.
 */
#include "base/stack_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <string>

namespace vantello {

namespace {

void* trampoline(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace

Status run_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  void* arg = const_cast<std::function<void()>*>(&body);
  pthread_attr_t attributes;
  if (int e = pthread_attr_init(&attributes)) return fail(std::strerror(e));
  // A refused stack size skips the start but still reaches the attribute cleanup below.
  int e = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  if (!e) e = pthread_create(&thread, &attributes, trampoline, arg);
  pthread_attr_destroy(&attributes);
  if (e) return fail(std::string("cannot start a thread: ") + std::strerror(e));
  if (int j = pthread_join(thread, nullptr))
    return fail(std::string("cannot join a thread: ") + std::strerror(j));
  return Done{};
}

}  // namespace vantello
