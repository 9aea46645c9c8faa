#include "support/screen_run.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/console_recorder.h"
#include "display/vga.h"

namespace {

constexpr size_t kCallsCapacity = 32 << 20;

// What the child leaves for the parent, in memory both share.
struct Shared {
  int returned;
  int result;
  int mouse_closed;
  int text_mode;
  int steps_left;
  int ran_out;
  size_t calls_length;
  uint8_t screen[kScreenWidth * kScreenHeight];
  char calls[kCallsCapacity];
};

Shared* g_shared = nullptr;
std::string* g_calls = nullptr;

// runs in the child as it exits, whichever way it ends
void Publish() {
  g_shared->mouse_closed = headless::MouseClosed();
  g_shared->text_mode = !headless::IsOpen();
  g_shared->steps_left = headless::StepsLeft();
  g_shared->ran_out = headless::ScriptRanOut();
  std::memcpy(g_shared->screen, ConsoleScreen(), sizeof g_shared->screen);
  const size_t n = std::min(g_calls->size(), kCallsCapacity);
  std::memcpy(g_shared->calls, g_calls->data(), n);
  g_shared->calls_length = n;
  SetConsoleRecorder(nullptr);
}

}  // namespace

std::string ScreenRun::CallsFrom(const std::string& prefix) const {
  if (calls.compare(0, prefix.size(), prefix) == 0) return calls;
  const size_t at = calls.find("\n" + prefix);
  return at == std::string::npos ? std::string() : calls.substr(at + 1);
}

ScreenRun RunScreenWithResult(const std::vector<headless::Step>& script,
                               const std::function<int()>& body) {
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                      -1, 0);
  if (memory == MAP_FAILED) {
    std::perror("screen_run: mmap");
    std::abort();
  }
  auto* shared = static_cast<Shared*>(memory);
  FILE* errors = std::tmpfile();
  if (!errors) {
    std::perror("screen_run: tmpfile");
    std::abort();
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("screen_run: fork");
    std::abort();
  }
  if (child == 0) {
    dup2(fileno(errors), STDERR_FILENO);
    g_shared = shared;
    g_calls = new std::string;
    headless::SetScript(script);
    SetConsoleRecorder(g_calls);
    std::atexit(Publish);
    const int result = body();
    shared->returned = 1;
    shared->result = result;
    std::exit(0);
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);

  ScreenRun run;
  if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
  run.returned = shared->returned;
  run.result = shared->result;
  run.mouse_closed = shared->mouse_closed;
  run.text_mode = shared->text_mode;
  run.steps_left = shared->steps_left;
  run.ran_out = shared->ran_out;
  run.screen.assign(shared->screen, shared->screen + sizeof shared->screen);
  run.calls.assign(shared->calls, shared->calls_length);
  std::rewind(errors);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, errors)) > 0) run.error_output.append(buffer, n);
  std::fclose(errors);
  munmap(memory, sizeof(Shared));
  return run;
}

ScreenRun RunScreen(const std::vector<headless::Step>& script, const std::function<void()>& body) {
  return RunScreenWithResult(script, [&body] {
    body();
    return 0;
  });
}
