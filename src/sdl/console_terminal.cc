#include "sdl/console_terminal.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

#include "display/signal_pipe.h"

namespace console_terminal {
namespace {

constexpr int kLeaveSignal = SIGUSR1;
constexpr int kBackSignal = SIGUSR2;

int g_tty = -1;
int g_keyboard_mode = K_XLATE;
int g_display_mode = KD_TEXT;
vt_mode g_switching{};  // as found
bool g_switching_taken = false;
struct sigaction g_leave_before, g_back_before;

// The kernel's latest request, set by the handler; requests alternate
// (it asks for the terminal back only after it was let go), so the latest
// is the one to follow.
volatile sig_atomic_t g_request = static_cast<int>(SwitchRequest::kNone);
SignalPipe g_wake;

// Only async-signal-safe calls: note the request and wake the wait.
void OnSwitchSignal(int signal) {
  g_request = static_cast<int>(signal == kLeaveSignal ? SwitchRequest::kLeave
                                                      : SwitchRequest::kBack);
  g_wake.Wake();
}

// Has the kernel ask this process before it leaves the terminal.
bool TakeSwitching() {
  if (g_switching.mode != VT_AUTO) return false;  // another program's
  if (!g_wake.Open()) return false;
  struct sigaction action = {};
  action.sa_handler = OnSwitchSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(kLeaveSignal, &action, &g_leave_before);
  sigaction(kBackSignal, &action, &g_back_before);
  vt_mode ours{};
  ours.mode = VT_PROCESS;
  ours.relsig = kLeaveSignal;
  ours.acqsig = kBackSignal;
  if (ioctl(g_tty, VT_SETMODE, &ours) != 0) {
    sigaction(kLeaveSignal, &g_leave_before, nullptr);
    sigaction(kBackSignal, &g_back_before, nullptr);
    g_wake.Close();
    return false;
  }
  g_request = static_cast<int>(SwitchRequest::kNone);
  return true;
}

}  // namespace

bool Take() {
  Release();
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (tty < 0) return false;
  int keyboard = 0, display = 0;
  vt_mode switching{};
  if (ioctl(tty, KDGKBMODE, &keyboard) != 0 || ioctl(tty, KDGETMODE, &display) != 0 ||
      ioctl(tty, VT_GETMODE, &switching) != 0) {
    ::close(tty);
    return false;
  }
  g_keyboard_mode = keyboard;
  g_display_mode = display;
  g_switching = switching;
  g_tty = tty;
  // without it the terminal is still given back; only switching is lost
  g_switching_taken = TakeSwitching();
  return true;
}

void Restore() {
  if (g_tty < 0) return;
  ioctl(g_tty, KDSKBMODE, g_keyboard_mode);
  ioctl(g_tty, KDSETMODE, g_display_mode);
  if (g_switching_taken) ioctl(g_tty, VT_SETMODE, &g_switching);
}

void Release() {
  if (g_tty < 0) return;
  Restore();
  if (g_switching_taken) {
    // no request comes any more: the handlers and the pipe can go
    sigaction(kLeaveSignal, &g_leave_before, nullptr);
    sigaction(kBackSignal, &g_back_before, nullptr);
    g_wake.Close();
    g_switching_taken = false;
  }
  ::close(g_tty);
  g_tty = -1;
}

SwitchRequest TakeSwitchRequest() {
  if (!g_switching_taken) return SwitchRequest::kNone;
  g_wake.Drain();
  const auto request = static_cast<SwitchRequest>(static_cast<int>(g_request));
  g_request = static_cast<int>(SwitchRequest::kNone);
  return request;
}

int SwitchRequestFd() { return g_switching_taken ? g_wake.fd() : -1; }

bool AllowLeaving() { return g_tty >= 0 && ioctl(g_tty, VT_RELDISP, 1) == 0; }

void AcknowledgeBack() {
  if (g_tty >= 0) ioctl(g_tty, VT_RELDISP, VT_ACKACQ);
}

void ShowTerminal(int number) {
  if (g_tty >= 0) ioctl(g_tty, VT_ACTIVATE, number);
}

void RedrawText() {
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (tty < 0) return;
  // leaving graphics mode makes the kernel draw the whole console
  int mode = 0;
  if (ioctl(tty, KDGETMODE, &mode) == 0 && mode == KD_TEXT &&
      ioctl(tty, KDSETMODE, KD_GRAPHICS) == 0)
    ioctl(tty, KDSETMODE, KD_TEXT);
  ::close(tty);
}

}  // namespace console_terminal
