// Preloaded into the program by measure_program.sh (LD_PRELOAD): a timer on the default main
// context, the one the GTK main loop runs, that records how late it fires and how much of that
// time the main thread itself was running (on a loaded machine a thread also waits for a core).
// Every lateness over 4 ms is appended to $VANTELLO_STALL_LOG as
// "<ms since the probe started> <late ms> <main-thread CPU ms in that time>". The probe removes
// itself after $VANTELLO_STALL_SECONDS (default 25) so later CPU figures do not pay for it.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

constexpr gint64 kPeriodUs = 2000;
constexpr gint64 kReportOverUs = 4000;

gint64 thread_cpu_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return gint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

struct Probe {
  FILE* log = nullptr;
  gint64 started = 0;
  gint64 due = 0;
  gint64 cpu = 0;
  gint64 until = 0;
  bool first = true;
};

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
  if (now < probe->until) return G_SOURCE_CONTINUE;
  std::fclose(probe->log);
  delete probe;
  return G_SOURCE_REMOVE;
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
  // The timer's own slack (up to a millisecond) is far below what it looks for.
  g_timeout_add_full(G_PRIORITY_HIGH, kPeriodUs / 1000, tick, probe, nullptr);
}

}  // namespace
