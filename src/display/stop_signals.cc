#include "display/stop_signals.h"

#include <csignal>
#include <cstdio>

#include "display/signal_pipe.h"

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void (*volatile g_last_words)() = nullptr;
struct sigaction g_crash_before[sizeof kCrashSignals / sizeof kCrashSignals[0]];

volatile sig_atomic_t g_caught = 0;
// written once by the handler, read by whoever waits
SignalPipe g_wake;

// Only async-signal-safe calls here: note, wake, or end at once.
void OnStopSignal(int signal) {
  if (g_caught != 0) {
    // the second one: the default action, now
    if (g_last_words) g_last_words();
    std::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  g_caught = signal;
  g_wake.Wake();
}

// A crash: what was taken is given back, then the crash goes on as it would
// have (the handler before ours, or the default action).
void OnCrash(int signal) {
  if (g_last_words) g_last_words();
  for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i)
    if (kCrashSignals[i] == signal) sigaction(signal, &g_crash_before[i], nullptr);
  raise(signal);
}

}  // namespace

void SetLastWords(void (*last_words)()) {
  const bool had = g_last_words != nullptr;
  g_last_words = last_words;
  if (last_words && !had) {
    struct sigaction action = {};
    action.sa_handler = OnCrash;
    sigemptyset(&action.sa_mask);
    // the signal is unblocked again as the handler returns into the raise
    action.sa_flags = SA_NODEFER;
    for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i)
      sigaction(kCrashSignals[i], &action, &g_crash_before[i]);
  } else if (!last_words && had) {
    for (size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i)
      sigaction(kCrashSignals[i], &g_crash_before[i], nullptr);
  }
}

void CatchStopSignals() {
  g_wake.Open();
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // other calls go on as if nothing happened; the polls look at the flag
  action.sa_flags = SA_RESTART;
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

int StopSignal() { return g_caught; }

int StopSignalFd() { return g_wake.fd(); }

void ForgetStopSignal() {
  // empty the wake-up pipe, then the flag
  g_wake.Drain();
  g_caught = 0;
}

const char* StopSignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
  }
  static char other[32];
  std::snprintf(other, sizeof other, "signal %d", signal);
  return other;
}
