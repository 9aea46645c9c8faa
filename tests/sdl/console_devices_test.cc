/*
 * Checks how input devices are told apart and what opening a console's devices reports when
 * something is missing. The classification tests need no hardware: they build capability bitmaps
 * by hand and compare the result with a table. The refusal tests build a small device folder step
 * by step and compare the whole message after each stage, so they also pin which problem is
 * reported first: graphics before input. The last test drives the wait with plain pipes and no
 * device open.
 */
#include "sdl/console_devices.h"

#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <initializer_list>

#include "support/temp_dir.h"

namespace console_devices {
namespace {

// ------------------------------------------------------------ device kinds

std::vector<unsigned long> Bits(std::initializer_list<unsigned> set, unsigned max) {
  // The kernel's layout for event bits: bit n sits in word n / kPerLong. With 64-bit longs
  // BTN_LEFT, 272, lands in word 4 at bit 16.
  constexpr size_t kPerLong = sizeof(unsigned long) * CHAR_BIT;
  // The + 1 gives `max` itself a place: for KEY_MAX, 767, that is 767 / 64 + 1 = 12 words. A bit
  // above `max` could write past the end.
  std::vector<unsigned long> bits(max / kPerLong + 1);
  for (unsigned bit : set) bits[bit / kPerLong] |= 1UL << (bit % kPerLong);
  return bits;
}

using Set = std::initializer_list<unsigned>;

// Each bitmap is sized by its own kind's maximum, and the order of the four must match the fields
// of InputCapabilities.
InputCapabilities Device(Set types, Set keys, Set relative, Set absolute) {
  return InputCapabilities{Bits(types, EV_MAX), Bits(keys, KEY_MAX), Bits(relative, REL_MAX),
                           Bits(absolute, ABS_MAX)};
}

TEST(ClassifyTest, KeyboardsAndPointingDevices) {
  struct Case {
    const char* what;
    InputCapabilities device;
    bool keyboard, pointer;
  };
  // The rows that expect false twice are mostly near misses: each takes away one thing a pointer
  // needs, such as the second axis, a fitting button or the event type that announces the axes.
  const Case cases[] = {
      {"AT keyboard", Device({EV_KEY, EV_REP}, {KEY_ESC, KEY_A, KEY_ENTER, KEY_SPACE}, {}, {}),
       true, false},
      {"keypad with Enter only", Device({EV_KEY}, {KEY_ENTER}, {}, {}), true, false},
      {"PS/2 mouse", Device({EV_KEY, EV_REL}, {BTN_LEFT, BTN_RIGHT}, {REL_X, REL_Y}, {}), false,
       true},
      {"tablet", Device({EV_KEY, EV_ABS}, {BTN_LEFT}, {}, {ABS_X, ABS_Y}), false, true},
      {"touch screen", Device({EV_KEY, EV_ABS}, {BTN_TOUCH}, {}, {ABS_X, ABS_Y}), false, true},
      {"pen", Device({EV_KEY, EV_ABS}, {BTN_STYLUS}, {}, {ABS_X, ABS_Y}), false, true},
      {"keyboard with a pointing stick",
       Device({EV_KEY, EV_REL}, {KEY_A, BTN_LEFT}, {REL_X, REL_Y}, {}), true, true},
      {"power button", Device({EV_KEY}, {KEY_POWER}, {}, {}), false, false},
      {"joystick", Device({EV_KEY, EV_ABS}, {BTN_TRIGGER}, {}, {ABS_X, ABS_Y}), false, false},
      {"buttons without motion", Device({EV_KEY}, {BTN_LEFT}, {}, {}), false, false},
      {"motion along one axis", Device({EV_KEY, EV_REL}, {BTN_LEFT}, {REL_X}, {}), false, false},
      {"axes not claimed as events", Device({EV_KEY}, {BTN_LEFT}, {REL_X, REL_Y}, {}), false,
       false},
      {"keys not claimed as events", Device({EV_REL}, {KEY_A, BTN_LEFT}, {REL_X, REL_Y}, {}),
       false, false},
      {"nothing", Device({}, {}, {}, {}), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InputKinds kinds = Classify(c.device);
    EXPECT_EQ(kinds.keyboard, c.keyboard);
    EXPECT_EQ(kinds.pointer, c.pointer);
  }
}

// ------------------------------------------------------------ the refusals

// A /dev of the test's own, in the test's temporary folder.
class ConsoleDevicesTest : public ::testing::Test {
 protected:
  // mkdir makes one level only, so a parent folder has to be made before what goes in it.
  void Make(const std::string& folder) { ASSERT_EQ(mkdir(dir_.File(folder).c_str(), 0755), 0); }
  // The target need not exist. A dangling link is listed in its folder yet fails to open with
  // ENOENT, even for root, whom permission bits would not stop.
  void Link(const std::string& name, const char* target) {
    ASSERT_EQ(symlink(target, dir_.File(name).c_str()), 0);
  }
  // Open's answer: empty when the devices can be used.
  std::string Refusal() {
    // New for each call, so a test can ask again after changing the folder.
    ConsoleDevices devices;
    std::string reason;
    if (devices.Open(dir_.path(), &reason)) return "";
    // EXPECT, as ASSERT cannot be used in a function that returns a value.
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    return reason;
  }

  ScopedTempDir dir_;
};

TEST_F(ConsoleDevicesTest, NoGraphicsDevice) {
  EXPECT_EQ(Refusal(), "no X display (DISPLAY is not set) and no graphics device in " +
                           dir_.path() + "/dri");
  Make("dri");
  EXPECT_EQ(Refusal(), "no X display (DISPLAY is not set) and no graphics device in " +
                           dir_.path() + "/dri");
}

TEST_F(ConsoleDevicesTest, GraphicsDeviceThatCannotBeOpened) {
  Make("dri");
  Link("dri/card0", "gone");
  EXPECT_EQ(Refusal(), "cannot use the console's graphics: " + dir_.path() +
                           "/dri/card0: No such file or directory");
}

TEST_F(ConsoleDevicesTest, NoInputDevices) {
  Make("dri");
  // An empty plain file is enough to get past the graphics check and reach the input one.
  WriteFileOrDie(dir_.File("dri/card0"), "");
  EXPECT_EQ(Refusal(), "no keyboard or mouse found in " + dir_.path() + "/input");
  // files that are no event devices are neither
  Make("input");
  WriteFileOrDie(dir_.File("input/event0"), "");
  WriteFileOrDie(dir_.File("input/event1"), "");
  EXPECT_EQ(Refusal(), "no keyboard or mouse found in " + dir_.path() + "/input");
}

TEST_F(ConsoleDevicesTest, InputDeviceThatCannotBeOpenedIsNamed) {
  Make("dri");
  WriteFileOrDie(dir_.File("dri/card0"), "");
  Make("input");
  // This one opens but is no event device, so it is passed over without becoming the failure that
  // is named.
  WriteFileOrDie(dir_.File("input/event0"), "");
  Link("input/event1", "gone");
  Link("input/event2", "gone too");
  // the first that failed, and no group to join for a missing file
  EXPECT_EQ(Refusal(), "cannot read a keyboard or mouse: " + dir_.path() +
                           "/input/event1: No such file or directory");
}

// The wait with no device open, as while another terminal is shown: any of
// the wake descriptors ends it (a wait that missed one would never end),
// -1 among them is skipped, and what woke it is left to be read.
TEST(WaitForInputTest, WakesOnAnyWakeDescriptorAndLeavesItUnread) {
  int stop[2], other[2];
  ASSERT_EQ(pipe(stop), 0);
  ASSERT_EQ(pipe(other), 0);
  ConsoleDevices devices;
  for (int* woken : {stop, other}) {
    // Written before the wait, since no other thread could end it. The first round's byte is read
    // back below, so in the second round only `other` can wake it.
    ASSERT_EQ(write(woken[1], "x", 1), 1);
    devices.WaitForInput(-1, {-1, stop[0], other[0]});
    char byte = 0;
    EXPECT_EQ(read(woken[0], &byte, 1), 1) << "the byte that woke it is still there";
    EXPECT_EQ(byte, 'x');
  }
  for (int fd : {stop[0], stop[1], other[0], other[1]}) close(fd);
}

}  // namespace
}  // namespace console_devices
