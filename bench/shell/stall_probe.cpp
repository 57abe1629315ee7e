// Preloaded into the program by measure_program.sh (LD_PRELOAD): a timer on the default main
// context, the one the GTK main loop runs, that records how late it fires and how much of that
// time the main thread itself was running (on a loaded machine a thread also waits for a core).
// Every lateness over 4 ms is appended to $VANTELLO_STALL_LOG as
// "<ms since the probe started> <late ms> <main-thread CPU ms in that time>". The probe removes
// itself after $VANTELLO_STALL_SECONDS (default 25) so later CPU figures do not pay for it.
// With $VANTELLO_STALL_STACKS naming a file, a watchdog thread also samples the main thread's
// stack (SIGPROF to that thread, unwound in the handler into preallocated memory) every few
// milliseconds while the loop is more than 16 ms late and writes the samples to that file, so a
// stall shows what the main thread was doing rather than only how long.
#include <execinfo.h>
#include <glib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

constexpr gint64 kPeriodUs = 2000;
constexpr gint64 kReportOverUs = 4000;
constexpr gint64 kSampleOverUs = 16000;
constexpr gint64 kSampleEveryUs = 4000;
constexpr int kMaxFrames = 64;
constexpr int kMaxSamples = 2000;

gint64 thread_cpu_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return gint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

struct Sample {
  gint64 at_us = 0;
  gint64 late_us = 0;
  int frames = 0;
  void* stack[kMaxFrames] = {};
};

struct Sampler {
  pthread_t main_thread{};
  std::atomic<gint64> last_tick{0};
  std::atomic<bool> running{false};
  std::atomic<int> taken{0};
  std::atomic<bool> in_handler{false};
  gint64 started = 0;
  gint64 pending_late = 0;
  Sample* samples = nullptr;
  const char* path = nullptr;
  pthread_t watchdog{};
};

Sampler* g_sampler = nullptr;

struct Probe {
  FILE* log = nullptr;
  gint64 started = 0;
  gint64 due = 0;
  gint64 cpu = 0;
  gint64 until = 0;
  bool first = true;
};

void on_sample_signal(int) {
  Sampler* s = g_sampler;
  if (s == nullptr) return;
  const int index = s->taken.load();
  if (index >= kMaxSamples) {
    s->in_handler = false;
    return;
  }
  Sample& sample = s->samples[index];
  sample.at_us = g_get_monotonic_time() - s->started;
  sample.late_us = s->pending_late;
  sample.frames = backtrace(sample.stack, kMaxFrames);
  s->taken = index + 1;
  s->in_handler = false;
}

// Samples are written as they are taken, from this thread: the program may be ended by a signal.
void write_new_samples(Sampler* s, FILE* out, int& written) {
  for (const int taken = s->taken; written < taken; ++written) {
    const Sample& sample = s->samples[written];
    std::fprintf(out, "== sample at %.1f ms, loop late %.1f ms\n", double(sample.at_us) / 1000,
                 double(sample.late_us) / 1000);
    std::fflush(out);
    // Frames 0-1 are the handler and the signal trampoline.
    backtrace_symbols_fd(sample.stack, sample.frames, fileno(out));
  }
}

void* watch(void* data) {
  auto* s = static_cast<Sampler*>(data);
  FILE* out = std::fopen(s->path, "w");
  if (out == nullptr) return nullptr;
  int written = 0;
  while (s->running) {
    g_usleep(kSampleEveryUs);
    if (!s->in_handler) write_new_samples(s, out, written);
    const gint64 last = s->last_tick.load();
    const gint64 late = g_get_monotonic_time() - last - kPeriodUs;
    if (last == 0 || late <= kSampleOverUs || s->in_handler || s->taken >= kMaxSamples) continue;
    s->pending_late = late;
    s->in_handler = true;
    pthread_kill(s->main_thread, SIGPROF);
  }
  while (s->in_handler) g_usleep(1000);
  write_new_samples(s, out, written);
  std::fclose(out);
  return nullptr;
}

void stop_sampler() {
  Sampler* s = std::exchange(g_sampler, nullptr);
  if (s == nullptr) return;
  s->running = false;
  pthread_join(s->watchdog, nullptr);
}

gboolean tick(gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  const gint64 now = g_get_monotonic_time();
  const gint64 late = now - probe->due;
  const gint64 cpu = thread_cpu_us();
  // The first firing only tells when the loop started to run.
  if (!std::exchange(probe->first, false) && late > kReportOverUs) {
    std::fprintf(probe->log, "%.1f %.1f %.1f\n", double(probe->due - probe->started) / 1000,
                 double(late) / 1000, double(cpu - probe->cpu) / 1000);
    std::fflush(probe->log);
  }
  probe->due = now + kPeriodUs;
  probe->cpu = cpu;
  if (g_sampler != nullptr) g_sampler->last_tick = now;
  if (now < probe->until) return G_SOURCE_CONTINUE;
  stop_sampler();
  std::fclose(probe->log);
  delete probe;
  return G_SOURCE_REMOVE;
}

void start_sampler(const char* path, gint64 started) {
  auto* s = new Sampler;
  s->path = path;
  s->started = started;
  s->main_thread = pthread_self();
  s->samples = new Sample[kMaxSamples];
  // The first backtrace() loads the unwinder; doing it here keeps that out of the handler.
  void* warm[2];
  backtrace(warm, 2);
  g_sampler = s;
  struct sigaction action {};
  action.sa_handler = on_sample_signal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPROF, &action, nullptr);
  s->running = true;
  pthread_create(&s->watchdog, nullptr, watch, s);
}

__attribute__((constructor)) void start_probe() {
  const char* path = std::getenv("VANTELLO_STALL_LOG");
  // WebKit's own processes inherit the environment; only the program itself is probed.
  unsetenv("LD_PRELOAD");
  if (path == nullptr || *path == '\0') return;
  auto* probe = new Probe;
  probe->log = std::fopen(path, "w");
  if (probe->log == nullptr) {
    delete probe;
    return;
  }
  unsetenv("VANTELLO_STALL_LOG");
  const char* seconds = std::getenv("VANTELLO_STALL_SECONDS");
  probe->started = g_get_monotonic_time();
  probe->due = probe->started + kPeriodUs;
  probe->until = probe->started + gint64(seconds ? std::atoi(seconds) : 25) * 1000000;
  const char* stacks = std::getenv("VANTELLO_STALL_STACKS");
  if (stacks != nullptr && *stacks != '\0') start_sampler(g_strdup(stacks), probe->started);
  unsetenv("VANTELLO_STALL_STACKS");
  // The timer's own slack (up to a millisecond) is far below what it looks for.
  g_timeout_add_full(G_PRIORITY_HIGH, kPeriodUs / 1000, tick, probe, nullptr);
}

}  // namespace
