#include "sdl/message_box.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>

#include "display/backend.h"
#include "display/stop_signals.h"
#include "sdl/text_wrap.h"
#include "sdl/video_driver.h"

namespace {

// The font SDL's X11 box shows its text in.
constexpr const char* kBoxFont = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";
// Room left beside the text for the box's own margins and the screen's edge.
constexpr int kScreenMargin = 128;
// Lines no wider than this on a large screen, where a long line is hard to read.
constexpr int kWidestLine = 800;
// A character's width when the font cannot be measured.
constexpr int kGuessedCharacterWidth = 9;

// In the box's processes: a stop signal, or objedit's end (the parent-death
// signal), ends every process of the box's group.
void EndBox(int) { kill(0, SIGKILL); }

// `text` broken to fit the default screen of the X display, measured in the
// box's font.
std::string WrapForScreen(const std::string& text) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return text;  // SDL cannot show the box either
  const int screen_width = DisplayWidth(display, DefaultScreen(display));
  const int max_width = std::max(kGuessedCharacterWidth,
                                 std::min(screen_width - kScreenMargin, kWidestLine));
  char** missing = nullptr;
  int missing_count = 0;
  XFontSet font = XCreateFontSet(display, kBoxFont, &missing, &missing_count, nullptr);
  if (missing) XFreeStringList(missing);
  const LineWidth width = [font](const std::string& line) {
    if (!font) {
      // characters, not bytes
      return kGuessedCharacterWidth *
             static_cast<int>(std::count_if(line.begin(), line.end(), [](char c) {
               return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
             }));
    }
    XRectangle ink, logical;
    Xutf8TextExtents(font, line.data(), static_cast<int>(line.size()), &ink, &logical);
    return static_cast<int>(logical.width);
  };
  const std::string wrapped = WrapText(text, max_width, width);
  if (font) XFreeFontSet(display, font);
  XCloseDisplay(display);
  return wrapped;
}

// The child: shows the box and ends. Its status: 0 once dismissed.
[[noreturn]] void RunBox(const std::string& text, bool error, pid_t objedit) {
  // a group of its own, which objedit ends whole (SDL's X driver shows the
  // box from a child of its own)
  setpgid(0, 0);
  struct sigaction end = {};
  end.sa_handler = EndBox;
  sigemptyset(&end.sa_mask);
  const sigset_t stop = StopSignalSet();
  for (int signal = 1; signal < NSIG; ++signal)
    if (sigismember(&stop, signal) == 1) sigaction(signal, &end, nullptr);
  // objedit's end, however it comes, ends the box too
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != objedit) _exit(1);  // ended before the line above
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  // the user's character set, as SDL's box takes it
  std::setlocale(LC_ALL, "");
  const std::string shown = WrapForScreen(text);
  const Uint32 flags = error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
  _exit(SDL_ShowSimpleMessageBox(flags, "objedit", shown.c_str(), nullptr) == 0 ? 0 : 1);
}

// Waits until the box's process ends (true) or a stop signal is caught
// (false); `ended` becomes readable as the box's processes end.
bool WaitForBox(int ended) {
  while (!StopSignal()) {
    pollfd fds[2] = {{ended, POLLIN, 0}, {StopSignalFd(), POLLIN, 0}};
    const int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, -1);
    if (n < 0 && errno != EINTR) return true;  // left to waitpid
    if (n > 0 && fds[0].revents != 0) return true;
  }
  return false;
}

}  // namespace

bool ShowMessageBox(const std::string& text, bool error) {
  if (StopSignal()) return false;
  int ended[2];
  if (pipe2(ended, O_CLOEXEC) != 0) return false;
  // the stop signals wait until the child has its own handlers
  const sigset_t stop = StopSignalSet();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &stop, &before);
  const pid_t objedit = getpid();
  const pid_t box = fork();
  if (box == 0) {
    close(ended[0]);
    RunBox(text, error, objedit);
  }
  if (box > 0) setpgid(box, box);  // whichever of the two runs first
  sigprocmask(SIG_SETMASK, &before, nullptr);
  close(ended[1]);
  if (box < 0) {
    close(ended[0]);
    return false;
  }
  const bool dismissed = WaitForBox(ended[0]);
  close(ended[0]);
  // a stop signal: the box goes at once
  if (!dismissed) kill(-box, SIGKILL);
  int status = 0;
  while (waitpid(box, &status, 0) < 0 && errno == EINTR) {
  }
  return dismissed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace backend {

// Only on a desktop, and not where SDL_VIDEODRIVER names a driver that
// shows nothing; a failure leaves only the line on standard error, which is
// there already.
bool ShowMessage(const std::string& text, bool error) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  std::string driver, reason;
  if ((!display || !*display) && (!wayland_display || !*wayland_display)) return false;
  if (!ChooseVideoDriver(std::getenv("SDL_VIDEODRIVER"), display, wayland_display, &driver,
                         &reason))
    return false;
  return ShowMessageBox(text, error);
}

}  // namespace backend
