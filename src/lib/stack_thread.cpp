/*
 * Runs a callable on a fresh thread with a requested stack size and joins it before returning, so
 * the caller sees the body's effects. Each platform branch starts its thread through a trampoline
 * that calls the std::function passed by address.
 */
#include "lib/stack_thread.hpp"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <cstring>
#include <string>

namespace vantello {

namespace {

#ifdef _WIN32
unsigned __stdcall trampoline(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return 0;
}
#else
void* trampoline(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}
#endif

}  // namespace

Status run_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  // The const_cast only fits the void* parameter; the body is only called, and it outlives the
  // thread because this function waits for the join.
  void* arg = const_cast<std::function<void()>*>(&body);
#ifdef _WIN32
  auto handle = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), trampoline, arg,
                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!handle) return fail("cannot start a thread");
  const bool joined = WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0;
  CloseHandle(handle);
  if (!joined) return fail("cannot join a thread");
#else
  pthread_attr_t attributes;
  if (int e = pthread_attr_init(&attributes)) return fail(std::strerror(e));
  // A stack-size error skips the create, yet the attributes are still destroyed before that error
  // is reported.
  int e = pthread_attr_setstacksize(&attributes, stack_bytes);
  pthread_t thread;
  if (!e) e = pthread_create(&thread, &attributes, trampoline, arg);
  pthread_attr_destroy(&attributes);
  if (e) return fail(std::string("cannot start a thread: ") + std::strerror(e));
  if (int j = pthread_join(thread, nullptr))
    return fail(std::string("cannot join a thread: ") + std::strerror(j));
#endif
  return Done{};
}

}  // namespace vantello
