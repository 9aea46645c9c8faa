/*
 * Checks that a console user can open a graphics card, a keyboard and a pointing device, then
 * sleeps on the input devices. Open tries the cards, asks each event device for its capability
 * bits and keeps the descriptors that Classify finds useful in fds_. WaitForInput polls and
 * empties those, and removes the ones that fail. Close gives them all back, and is also how a
 * failed Open leaves nothing open.
 */
#include "sdl/console_devices.h"

#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace console_devices {
namespace {

constexpr size_t kBitsPerLong = sizeof(unsigned long) * CHAR_BIT;

// With 64-bit longs, BTN_LEFT (272) is bit 16 of word 4. A bit past the end of the array counts as
// not set, so short or empty arrays are fine.
bool Has(const std::vector<unsigned long>& bits, unsigned bit) {
  const size_t word = bit / kBitsPerLong;
  return word < bits.size() && (bits[word] >> (bit % kBitsPerLong) & 1);
}

// The paths matching `pattern`, sorted; none when nothing matches.
std::vector<std::string> Glob(const std::string& pattern) {
  std::vector<std::string> paths;
  glob_t found{};
  // A failed glob and one without matches both give an empty list; `found` starts zeroed, so it
  // can be freed either way.
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
    for (size_t i = 0; i < found.gl_pathc; ++i) paths.push_back(found.gl_pathv[i]);
  globfree(&found);
  return paths;
}

// The group that may open `path`, for telling the user which to join.
std::string GroupOf(const std::string& path, const char* usual) {
  struct stat st;
  // Group 0 is root's own, which a user should not be told to join, so the usual name is given
  // instead.
  if (stat(path.c_str(), &st) == 0 && st.st_gid != 0)
    if (const group* g = getgrgid(st.st_gid)) return g->gr_name;
  return usual;
}

// The reason a device could not be opened, with the group to join when
// the system refused this user.
std::string Refused(const std::string& path, int error, const char* usual_group) {
  std::string reason = path + ": " + std::strerror(error);
  // Joining a group helps only against a refusal; other errors, such as a missing device, get no
  // such advice.
  if (error == EACCES || error == EPERM)
    reason += "; join the group \"" + GroupOf(path, usual_group) + "\" and log in again";
  return reason;
}

// Sized so that bit `max` itself fits: KEY_MAX (767) takes 767 / 64 + 1 = 12 longs of 64 bits.
std::vector<unsigned long> Bits(int fd, unsigned type, unsigned max) {
  std::vector<unsigned long> bits(max / kBitsPerLong + 1);
  // A device that does not answer counts as one that can do nothing, and is then passed over.
  if (ioctl(fd, EVIOCGBIT(type, bits.size() * sizeof(unsigned long)), bits.data()) < 0)
    bits.assign(bits.size(), 0);
  return bits;
}

InputCapabilities CapabilitiesOf(int fd) {
  InputCapabilities c;
  // Type 0 asks for the event types themselves rather than the codes of one type.
  c.types = Bits(fd, 0, EV_MAX);
  c.keys = Bits(fd, EV_KEY, KEY_MAX);
  c.relative = Bits(fd, EV_REL, REL_MAX);
  c.absolute = Bits(fd, EV_ABS, ABS_MAX);
  return c;
}

}  // namespace

// One device can be both kinds. A single key of the main block makes a keyboard, while a pointer
// needs a button and both axes of the same sort, so neither a lone wheel nor a motion sensor
// without buttons passes.
InputKinds Classify(const InputCapabilities& c) {
  InputKinds kinds;
  if (Has(c.types, EV_KEY)) {
    // the main block of a keyboard: Escape, digits, letters, Enter, Space
    for (unsigned key = KEY_ESC; key <= KEY_SPACE && !kinds.keyboard; ++key)
      kinds.keyboard = Has(c.keys, key);
  }
  const bool button = Has(c.types, EV_KEY) &&
                      (Has(c.keys, BTN_LEFT) || Has(c.keys, BTN_TOUCH) || Has(c.keys, BTN_STYLUS));
  const bool moves = (Has(c.types, EV_REL) && Has(c.relative, REL_X) && Has(c.relative, REL_Y)) ||
                     (Has(c.types, EV_ABS) && Has(c.absolute, ABS_X) && Has(c.absolute, ABS_Y));
  kinds.pointer = button && moves;
  return kinds;
}

bool ConsoleDevices::Open(const std::string& dev, std::string* reason) {
  Close();
  // the graphics card: opened for drawing and closed again, SDL opens its own
  const std::vector<std::string> cards = Glob(dev + "/dri/card*");
  if (cards.empty()) {
    *reason = "no X display (DISPLAY is not set) and no graphics device in " + dev + "/dri";
    return false;
  }
  // Only the first refusal is kept, and it is told only if no card opens at all.
  std::string card_refused;
  bool card = false;
  for (const std::string& path : cards) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      card = true;
      break;
    }
    if (card_refused.empty()) card_refused = Refused(path, errno, "video");
  }
  if (!card) {
    *reason = "cannot use the console's graphics: " + card_refused;
    return false;
  }

  // the keyboard and the pointing device
  bool keyboard = false, pointer = false;
  std::string input_refused;
  for (const std::string& path : Glob(dev + "/input/event*")) {
    // Non-blocking, because WaitForInput reads until nothing is left and would otherwise hang on
    // the last read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (input_refused.empty()) input_refused = Refused(path, errno, "input");
      continue;
    }
    const InputKinds kinds = Classify(CapabilitiesOf(fd));
    if (kinds.keyboard || kinds.pointer) {
      fds_.push_back(fd);
      keyboard = keyboard || kinds.keyboard;
      pointer = pointer || kinds.pointer;
    } else {
      ::close(fd);
    }
  }
  // The two may come from different devices or from a single one.
  if (keyboard && pointer) return true;
  const std::string missing = !keyboard && !pointer ? "keyboard or mouse"
                              : !keyboard           ? "keyboard"
                                                    : "mouse";
  // A refusal is told before absence, since the refused device may be the missing one.
  if (!input_refused.empty())
    *reason = "cannot read a " + missing + ": " + input_refused;
  else
    *reason = "no " + missing + " found in " + dev + "/input";
  // A keyboard found without a pointer, or the reverse, is not kept.
  Close();
  return false;
}

void ConsoleDevices::Close() {
  for (int fd : fds_) ::close(fd);
  fds_.clear();
}

void ConsoleDevices::WaitForInput(int timeout_ms, std::initializer_list<int> wake_fds) {
  std::vector<pollfd> polled;
  // The devices go first, in the order of fds_, so that the wake descriptors can be cut off the
  // end after the poll.
  for (int fd : fds_) polled.push_back(pollfd{fd, POLLIN, 0});
  for (int fd : wake_fds)
    if (fd >= 0) polled.push_back(pollfd{fd, POLLIN, 0});
  // A timeout or an interrupting signal leaves the devices as they were.
  if (poll(polled.data(), polled.size(), timeout_ms) <= 0) return;
  polled.resize(fds_.size());
  std::vector<int> kept;
  for (const pollfd& p : polled) {
    // A failed descriptor would make every later poll return at once, so it leaves the list.
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      ::close(p.fd);  // unplugged: SDL notices on its own
      continue;
    }
    if (p.revents & POLLIN) {
      input_event events[64];
      // Emptied completely, since events left behind would end the next wait immediately.
      while (::read(p.fd, events, sizeof events) > 0) {
      }
    }
    kept.push_back(p.fd);
  }
  fds_ = kept;
}

}  // namespace console_devices
