// The save watched and interrupted from outside by strace: killed at each
// of its system calls, each call failing in turn, and the order of the
// calls that make it safe.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "store/store.h"
#include "store/store_fixtures.h"
#include "support/temp_dir.h"

namespace {

const char* const kHelper = STORE_SAVE_HELPER;
const char* const kMessageStart = "objedit: could not save the picture into objects: ";

// One system call of a save: its name, which call of that name it is
// counted from the start of the process (strace's when=), and its trace line.
struct SaveCall {
  std::string name;
  int occurrence;
  std::string line;
};

// The calls between the helper's two markers; the closing marker is
// included, so that a kill there is a kill after the whole save.
std::vector<SaveCall> CallsOfSave(const std::string& trace) {
  static const std::regex head(R"(^(?:\d+\s+)?([a-z_0-9]+)\()");
  std::map<std::string, int> seen;
  std::vector<SaveCall> calls;
  bool inside = false;
  for (const std::string& line : Lines(trace)) {
    std::smatch match;
    if (!std::regex_search(line, match, head)) continue;
    const std::string name = match[1];
    const int occurrence = ++seen[name];
    if (line.find("\"store-save-begins\"") != std::string::npos) {
      inside = true;
      continue;
    }
    if (inside) calls.push_back({name, occurrence, line});
    if (line.find("\"store-save-ends\"") != std::string::npos) break;
  }
  return calls;
}

struct SweepResult {
  int calls = 0;
  int killed = 0;
  int old_store = 0;
  int new_store = 0;
  std::vector<std::string> faults;
};

class StoreFault : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("strace")) FAIL() << "strace is missing: run scripts/install-deps";
    ProgramRun probe = RunProgram({"strace", "-f", "-qq", "-o", "/dev/null", "true"});
    if (!probe.exited(0)) GTEST_SKIP() << "strace cannot trace here (ptrace refused?): " << probe.output;
    StorePictures pictures = DistinctPictures();
    old_text_ = StoreText(pictures);
    pictures[1] = Filled(9);
    new_text_ = StoreText(pictures);
    WriteFileOrDie(kStoreName, old_text_);
  }

  // Runs the helper's save of an all-9 floor, under strace with `options`
  // when given.
  ProgramRun Save(const std::string& mode, const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv;
    if (!options.empty()) {
      argv = {"strace", "-f", "-qq"};
      argv.insert(argv.end(), options.begin(), options.end());
    }
    argv.insert(argv.end(), {kHelper, mode, "1", "9"});
    return RunProgram(argv);
  }

  // The calls of one clean save, traced with `options` added; the store is
  // the old one again afterwards.
  std::vector<SaveCall> TraceCleanSave(const std::string& mode, std::vector<std::string> options = {}) {
    options.insert(options.end(), {"-o", "trace"});
    ProgramRun run = Save(mode, options);
    EXPECT_TRUE(run.exited(0)) << run.output;
    EXPECT_EQ(ReadFileOrDie(kStoreName), new_text_);
    std::vector<SaveCall> calls = CallsOfSave(ReadFileOrDie("trace"));
    unlink("trace");
    WriteFileOrDie(kStoreName, old_text_);
    EXPECT_FALSE(calls.empty()) << "no markers in the trace";
    return calls;
  }

  // What the store is now, for a fault message.
  std::string StoreState() {
    if (!FileExists(kStoreName)) return "missing";
    std::string text = ReadFileOrDie(kStoreName);
    if (text == old_text_) return "old";
    if (text == new_text_) return "new";
    return "neither old nor new (" + std::to_string(text.size()) + " bytes)";
  }

  // Kills the save at the entry of each of its calls in turn; the store
  // must then be the complete old or the complete new one. For the real
  // save, the next save must also succeed and leave nothing behind.
  SweepResult KillSweep(const std::string& mode) {
    SweepResult result;
    for (const SaveCall& call : TraceCleanSave(mode)) {
      ++result.calls;
      ProgramRun run = Save(mode, {"-o", "/dev/null", "-e",
                                   "inject=" + call.name + ":signal=KILL:when=" +
                                       std::to_string(call.occurrence)});
      if (run.killed(SIGKILL)) ++result.killed;
      std::string state = StoreState();
      if (state == "old") {
        ++result.old_store;
      } else if (state == "new") {
        ++result.new_store;
      } else {
        result.faults.push_back("killed at " + call.line + ": the store is " + state);
      }
      if (mode == "save") {
        ProgramRun next = Save(mode);
        std::vector<std::string> entries = FolderEntries(".");
        if (!next.exited(0) || StoreState() != "new" || entries != std::vector<std::string>{kStoreName}) {
          result.faults.push_back("after a kill at " + call.line + " the next save left " +
                                  std::to_string(entries.size()) + " files: " + next.output);
        }
      }
      WriteFileOrDie(kStoreName, old_text_);
    }
    return result;
  }

  ScopedTempDir dir_;
  std::string old_text_;
  std::string new_text_;
};

TEST_F(StoreFault, KilledAtAnyCallLeavesOldOrNewStore) {
  SweepResult result = KillSweep("save");
  for (const std::string& fault : result.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(result.killed, result.calls) << "some injections did not kill the save";
  EXPECT_GT(result.old_store, 0);
  EXPECT_GT(result.new_store, 0);
}

TEST_F(StoreFault, NaiveSaveFailsTheKillSweep) {
  // the truncate-and-write save: the sweep must catch it
  SweepResult result = KillSweep("naive");
  EXPECT_EQ(result.killed, result.calls);
  EXPECT_FALSE(result.faults.empty()) << "the sweep did not catch a save that truncates first";
}

// Each call of the save fails with EIO in turn. The save then either
// succeeds with the new store, or fails with one line of reason and leaves
// the old store; only a failure after the rename may leave the new one.
// Nothing is ever left beside the store.
TEST_F(StoreFault, EachFailingCallLeavesOldStoreOrSucceeds) {
  std::vector<SaveCall> calls = TraceCleanSave("save");
  bool renamed = false;
  for (const SaveCall& call : calls) {
    SCOPED_TRACE(call.line);
    ProgramRun run = Save("save", {"-o", "/dev/null", "-e",
                                   "inject=" + call.name + ":error=EIO:when=" +
                                       std::to_string(call.occurrence)});
    std::string state = StoreState();
    if (run.exited(0)) {
      EXPECT_EQ(state, "new");
    } else {
      EXPECT_TRUE(run.exited(1)) << "status " << run.status << ": " << run.output;
      EXPECT_EQ(state, renamed ? "new" : "old");
      EXPECT_EQ(run.output.rfind(kMessageStart, 0), 0u) << run.output;
      EXPECT_EQ(Lines(run.output).size(), 1u) << run.output;
    }
    EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kStoreName});
    if (call.name.rfind("rename", 0) == 0) renamed = true;
    WriteFileOrDie(kStoreName, old_text_);
  }
  EXPECT_TRUE(renamed) << "the save never renamed";
}

TEST_F(StoreFault, WriteAndFlushFailuresAreReported) {
  std::vector<SaveCall> calls = TraceCleanSave("save");
  const struct {
    const char* call;  // the first call of the save with this name
    const char* error;
    std::string message;
  } cases[] = {
      {"write", "ENOSPC", "could not write objects: No space left on device"},
      {"write", "EDQUOT", "could not write objects: Disk quota exceeded"},
      {"fsync", "EIO", "could not flush objects to disk: Input/output error"},
      {"close", "EIO", "could not close objects: Input/output error"},
      {"renameat", "EXDEV", "could not replace objects: Invalid cross-device link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.error);
    // close: the one of the new file, after its fsync
    auto target = calls.end();
    for (auto it = calls.begin(); it != calls.end(); ++it) {
      bool after_fsync = std::any_of(calls.begin(), it, [](const SaveCall& s) { return s.name == "fsync"; });
      if (it->name == c.call && (std::string(c.call) != "close" || after_fsync)) {
        target = it;
        break;
      }
    }
    ASSERT_NE(target, calls.end()) << "the save makes no " << c.call;
    ProgramRun run = Save("save", {"-o", "/dev/null", "-e",
                                   "inject=" + target->name + ":error=" + c.error + ":when=" +
                                       std::to_string(target->occurrence)});
    EXPECT_TRUE(run.exited(1)) << run.output;
    EXPECT_EQ(run.output, kMessageStart + c.message + "\n");
    EXPECT_EQ(StoreState(), "old");
    EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kStoreName});
  }
}

// The order that a kill cannot show: the lock before the read, the new
// file written, flushed and closed before the rename, the folder flushed
// after it, and the lock held until then.
TEST_F(StoreFault, CallsComeInTheSafeOrder) {
  std::vector<SaveCall> calls = TraceCleanSave("save", {"-y"});
  const std::string folder = dir_.path();
  const std::string temp = folder + "/.objects.new-";
  auto find = [&](const std::string& pattern, size_t from = 0) {
    const std::regex re(pattern);
    for (size_t i = from; i < calls.size(); ++i) {
      if (std::regex_search(calls[i].line, re)) return i;
    }
    ADD_FAILURE() << "no call matches " << pattern << " after call " << from;
    return calls.size();
  };
  // a path as a regular expression that matches it literally
  auto quoted = [](const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\/])"), R"(\$&)");
  };

  size_t lock = find(R"(^\d+\s+flock\(\d+<)" + quoted(folder) + R"(>, LOCK_EX\) = 0)");
  size_t read_open = find(R"(openat\(.*"objects", O_RDONLY)");
  size_t read = find(R"(^\d+\s+read\(\d+<)" + quoted(folder + "/objects") + ">");
  size_t create = find(R"(openat\(.*"\.objects\.new-[^"]*", O_WRONLY\|O_CREAT\|O_EXCL)");
  size_t write = find(R"(^\d+\s+write\(\d+<)" + quoted(temp), create);
  size_t flush = find(R"(^\d+\s+fsync\(\d+<)" + quoted(temp), write);
  size_t close_new = find(R"(^\d+\s+close\(\d+<)" + quoted(temp), flush);
  size_t rename = find(R"(^\d+\s+renameat2?\(.*"\.objects\.new-[^"]*", \d+<[^>]*>, "objects")", close_new);
  size_t flush_folder = find(R"(^\d+\s+fsync\(\d+<)" + quoted(folder) + R"(>\) = 0)", rename);
  for (size_t found : {lock, read_open, read, create, write, flush, close_new, rename, flush_folder}) {
    ASSERT_LT(found, calls.size());
  }
  std::smatch lock_fd;
  ASSERT_TRUE(std::regex_search(calls[lock].line, lock_fd, std::regex(R"(flock\((\d+)<)")));
  const std::string lock_close = R"(^\d+\s+close\()" + lock_fd[1].str() + "<" + quoted(folder) + ">";
  EXPECT_TRUE(std::regex_search(calls[flush_folder].line, std::regex(R"(fsync\()" + lock_fd[1].str() + "<")))
      << "the folder flushed is not the locked one";
  size_t unlock = find(lock_close + R"(\) = 0)", flush_folder);
  EXPECT_LT(lock, read_open);
  EXPECT_LT(read_open, read);
  EXPECT_LT(read, create);
  EXPECT_LT(flush_folder, unlock);
  ASSERT_LT(unlock, calls.size());

  // the whole text in the new file, every write after the create and before the fsync
  size_t written = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    std::smatch match;
    const std::regex temp_write(R"(^\d+\s+write\(\d+<)" + quoted(temp) + R"([^>]*>.*= (\d+)$)");
    if (std::regex_search(calls[i].line, match, temp_write)) {
      EXPECT_GT(i, create);
      EXPECT_LT(i, flush);
      written += std::stoul(match[1]);
    }
  }
  EXPECT_EQ(written, new_text_.size());
  // the store itself is never opened for writing, and the lock never let go early
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string& line = calls[i].line;
    EXPECT_FALSE(std::regex_search(line, std::regex(R"("objects", O_(WRONLY|RDWR))"))) << line;
    EXPECT_EQ(line.find("O_TRUNC"), std::string::npos) << line;
    EXPECT_EQ(line.find("LOCK_UN"), std::string::npos) << line;
    if (i > lock && i < unlock) {
      EXPECT_FALSE(std::regex_search(line, std::regex(lock_close))) << line;
    }
  }
}

}  // namespace
