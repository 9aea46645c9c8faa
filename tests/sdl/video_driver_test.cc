// The window backend's choice of SDL video driver.
#include "sdl/video_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(VideoDriver, XOrTheConsoleOrTheUsersDriverAndNeverOneThatShowsNothing) {
  struct Case {
    const char* requested;  // SDL_VIDEODRIVER, nullptr when unset
    bool shown;             // a window can be seen
    const char* driver;     // what the backend asks SDL for ("" the user's choice)
    const char* display = ":0";
    const char* wayland = nullptr;
  };
  const Case cases[] = {
      {nullptr, true, "x11"},
      {"", true, "x11"},
      // no desktop: the console, full screen
      {nullptr, true, "kmsdrm", nullptr, nullptr},
      {nullptr, true, "kmsdrm", "", ""},
      {nullptr, true, "x11", nullptr, "wayland-0"},
      {nullptr, true, "x11", "", "wayland-0"},
      {"x11", true, "", nullptr, nullptr},  // the user's choice stands
      {"x11", true, ""},
      {"wayland", true, ""},
      {"kmsdrm", true, ""},  // a console without a desktop
      {"wayland,x11", true, ""},
      {"dummy", false, ""},
      {"offscreen", false, ""},
      {"DUMMY", false, ""},  // SDL reads driver names in any case
      {"x11,offscreen", false, ""},
      {"offscreen,x11", false, ""},
      // names that are no driver showing a picture
      {"evdev", false, "", nullptr, nullptr},
      {"x11,evdev", false, ""},
      {"KMSDRM", true, "", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const std::string requested = c.requested ? c.requested : "(unset)";
    std::string driver = "unchanged", reason;
    EXPECT_EQ(ChooseVideoDriver(c.requested, c.display, c.wayland, &driver, &reason), c.shown)
        << requested;
    if (c.shown) {
      EXPECT_EQ(driver, c.driver) << requested;
      EXPECT_EQ(reason, "") << requested;
    } else {
      EXPECT_TRUE(reason.find("shows no window") != std::string::npos ||
                  reason.find("not x11, wayland or kmsdrm") != std::string::npos)
          << reason;
      EXPECT_EQ(reason.find('\n'), std::string::npos) << "one line: " << reason;
    }
  }
}

}  // namespace
