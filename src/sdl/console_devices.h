// Showing the screen on a bare Linux console, with no X server: which SDL
// video driver to use, whether the console's graphics and input devices
// can be used by this user, and a wait for input that sleeps until the
// keyboard or mouse has something to say.
//
// On the console SDL draws through KMS/DRM (/dev/dri) and reads the
// keyboard and mouse straight from the kernel's event devices
// (/dev/input/event*). Both are normally open only to members of a group
// ("video", "input"); without the input devices the picture would show and
// nothing could be typed or clicked, not even to leave. So the devices are
// checked before the screen is taken.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace console_devices {

// What an input device can report, from the kernel's capability bits: the
// event types (EV_*), the keys and buttons (KEY_*, BTN_*), the relative
// and absolute axes (REL_*, ABS_*), each as an array of longs as the
// EVIOCGBIT ioctl fills it.
struct InputCapabilities {
  std::vector<unsigned long> types, keys, relative, absolute;
};

struct InputKinds {
  bool keyboard = false;  // letter keys
  bool pointer = false;   // a mouse, touchpad or tablet with a button
};

InputKinds Classify(const InputCapabilities& capabilities);

// The event devices kept open while the screen is shown, to sleep on.
class ConsoleDevices {
 public:
  ConsoleDevices() = default;
  ConsoleDevices(const ConsoleDevices&) = delete;
  ConsoleDevices& operator=(const ConsoleDevices&) = delete;
  ~ConsoleDevices() { Close(); }

  // Checks that `dev` (normally "/dev") has a graphics card this user may
  // open, and a keyboard and a pointing device this user may read; keeps
  // those open. On failure returns false with one line saying what is
  // missing and what to do.
  bool Open(const std::string& dev, std::string* reason);
  void Close();

  // Sleeps until an input device has events, one of `wake_fds` (those not
  // -1) is readable, or `timeout_ms` has passed; what the devices held is
  // read and dropped here (SDL reads its own copy), the wake_fds are left
  // as they are.
  void WaitForInput(int timeout_ms, std::initializer_list<int> wake_fds = {});

 private:
  std::vector<int> fds_;
};

}  // namespace console_devices
