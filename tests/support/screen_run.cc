/*
 * Runs a screen body on the headless backend and gathers what it did and left into one ScreenRun.
 * RunScreen does the work; the other two runners wrap a whole flow as a body that hands back its
 * ending, so they pass through the same capture. The script, messages and call log are set through
 * free functions, not held per run, so one run must end before the next begins.
 */
#include "support/screen_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "display/call_log.h"
#include "display/vga.h"
#include "screens/flow.h"
#include "screens/way_out.h"

namespace {

// Standard error goes into a temporary file while it lives.
class CaughtErrors {
 public:
  CaughtErrors() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = dup(STDERR_FILENO);
    if (!file_ || saved_ < 0 || dup2(fileno(file_), STDERR_FILENO) < 0) {
      std::perror("screen_run: catching standard error");
      std::abort();
    }
  }
  CaughtErrors(const CaughtErrors&) = delete;
  CaughtErrors& operator=(const CaughtErrors&) = delete;
  ~CaughtErrors() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::fclose(file_);
  }
  std::string Text() {
    std::fflush(stderr);
    std::string text;
    // Descriptor 2 and file_ share one offset after the dup2, so this moves both; reading on to
    // the end puts it back where later errors belong.
    std::rewind(file_);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace

std::string ScreenRun::CallsFrom(const std::string& prefix) const {
  if (calls.compare(0, prefix.size(), prefix) == 0) return calls;
  // The newline ties the match to a line start and at + 1 drops it: "b" in "a\nb\nc\n" gives
  // "b\nc\n".
  const size_t at = calls.find("\n" + prefix);
  return at == std::string::npos ? std::string() : calls.substr(at + 1);
}

ScreenRun RunScreen(const std::vector<headless::Step>& script, const ScreenBody& body,
                    bool desktop) {
  ScreenRun run;
  headless::ForgetMessages();
  {
    CaughtErrors errors;
    headless::SetScript(script);
    SetCallLog(&run.calls);
    run.next = body();
    // Done while errors and calls are still caught, so those of the way out are in the result too.
    if (run.ended()) run.status = LeaveProgram(run.next.ending, desktop);
    // The log points into a local, so it is detached before run is returned.
    SetCallLog(nullptr);
    run.error_output = errors.Text();
  }
  run.mouse_closed = headless::MouseClosed();
  run.text_mode = !headless::IsOpen();
  run.steps_left = headless::StepsLeft();
  run.ran_out = headless::ScriptRanOut();
  run.boxes = headless::ShownMessages();
  run.screen.assign(ScreenPixels(), ScreenPixels() + kScreenWidth * kScreenHeight);
  return run;
}

ScreenRun RunFlowFrom(const std::vector<headless::Step>& script, const ScreenBody& body) {
  return RunScreen(script, [&body] {
    Next next;
    next.ending = RunScreens(body());
    return next;
  });
}

ScreenRun RunProgram(const std::vector<headless::Step>& script, const std::string& store,
                     bool desktop) {
  return RunScreen(
      script,
      [&store] {
        Next next;
        next.ending = RunFlow(store);
        return next;
      },
      desktop);
}
