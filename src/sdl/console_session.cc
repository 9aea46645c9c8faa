#include "sdl/console_session.h"

#include "display/stop_signals.h"
#include "sdl/console_devices.h"
#include "sdl/console_terminal.h"

namespace console_session {
namespace {

// The longest sleep on the console without input: SDL's other events are
// taken at least this often.
constexpr int kConsoleWaitMs = 250;

console_devices::ConsoleDevices g_devices;

}  // namespace

bool Begin(std::string* reason) {
  if (!g_devices.Open("/dev", reason)) return false;
  if (console_terminal::Take()) SetLastWords(console_terminal::Restore);
  return true;
}

void End() {
  // SDL gives them back too, unless it failed half way
  SetLastWords(nullptr);
  console_terminal::Release();
  console_terminal::RedrawText();
}

bool OpenDevices(std::string* reason) { return g_devices.Open("/dev", reason); }

void CloseDevices() { g_devices.Close(); }

Switch TakeSwitch(bool away) {
  switch (console_terminal::TakeSwitchRequest()) {
    case console_terminal::SwitchRequest::kLeave:
      if (!away) return Switch::kLeave;
      break;
    case console_terminal::SwitchRequest::kBack:
      if (away) {
        console_terminal::AcknowledgeBack();
        return Switch::kBack;
      }
      break;
    case console_terminal::SwitchRequest::kNone:
      break;
  }
  return Switch::kNone;
}

bool LetGo() { return console_terminal::AllowLeaving(); }

void ShowTerminal(int number) { console_terminal::ShowTerminal(number); }

void Wait(bool away) {
  if (away) {
    g_devices.WaitForInput(-1, {StopSignalFd(), console_terminal::SwitchRequestFd()});
  } else {
    // SDL's own wait polls every millisecond there; the input devices, a
    // stop signal or a switch of terminal wake this one (and a timeout, for
    // SDL's other events)
    g_devices.WaitForInput(kConsoleWaitMs,
                           {StopSignalFd(), console_terminal::SwitchRequestFd()});
  }
}

}  // namespace console_session
