// The raw pointer events turned off in a real X server (Xvfb, started and
// ended here): SDL asks for them as it starts, and after the call this
// connection has none selected, while the window still gets its motion.
#include "sdl/x11_raw_input.h"

#include <gtest/gtest.h>
// after gtest: Xlib's macros (None, Bool) would clash with its templates
#include <SDL_syswm.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// An X server of its own on a free display, ended by its pid.
class Xvfb {
 public:
  Xvfb() {
    int ends[2];
    if (pipe(ends) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ends[0]);
      const std::string fd = std::to_string(ends[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
             "800x600x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[1]);
    // the display number, once the server is ready
    std::string number;
    pollfd wait{ends[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&wait, 1, 10000) == 1 && read(ends[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(ends[0]);
    if (c == '\n' && !number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // Empty when the server did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

bool RawMotionSelected(Display* display) {
  int count = 0;
  XIEventMask* masks = XIGetSelectedEvents(display, DefaultRootWindow(display), &count);
  bool selected = false;
  for (int i = 0; i < count; ++i)
    if (masks[i].mask_len > XI_RawMotion / 8 && XIMaskIsSet(masks[i].mask, XI_RawMotion))
      selected = true;
  if (masks) XFree(masks);
  return selected;
}

TEST(X11RawInputTest, RawPointerEventsStopAndTheWindowStillMoves) {
  Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start (scripts/install-deps test)";
  setenv("DISPLAY", server.display().c_str(), 1);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("raw", 0, 0, 200, 100, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
  Display* display = info.info.x11.display;

  // what SDL asked for, which this is about
  EXPECT_TRUE(RawMotionSelected(display));
  StopRawPointerEvents(window);
  EXPECT_FALSE(RawMotionSelected(display));

  // the window's own motion still comes
  SDL_Event event;
  for (int i = 0; i < 100; ++i) SDL_PumpEvents();
  while (SDL_PollEvent(&event)) {
  }
  XWarpPointer(display, 0, info.info.x11.window, 0, 0, 0, 0, 50, 40);
  XFlush(display);
  bool moved = false;
  for (int waited = 0; waited < 2000 && !moved; waited += 10) {
    while (SDL_PollEvent(&event))
      if (event.type == SDL_MOUSEMOTION && event.motion.x == 50 && event.motion.y == 40)
        moved = true;
    if (!moved) SDL_Delay(10);
  }
  EXPECT_TRUE(moved);

  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
