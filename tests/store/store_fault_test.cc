// The save watched and interrupted from outside by strace: killed at each
// of its system calls, each call failing in turn, and the order of the
// calls that make it safe.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "store/store.h"
#include "store/store_fixtures.h"
#include "store/store_history.h"
#include "support/temp_dir.h"

namespace {

const char* const kHelper = STORE_SAVE_HELPER;
const char* const kMessageStart = "objedit: could not save the picture: objects: ";
const char* const kPictureKept = "; it is kept in the history: objtool restore STAMP";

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
    WriteFileOrDie(store_, old_text_);
  }

  // Runs the helper's save of an all-9 floor in folder_, under strace with
  // `options` when given.
  ProgramRun Save(const std::string& mode, const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv;
    if (!options.empty()) {
      argv = {"strace", "-f", "-qq"};
      if (!user_.empty()) argv.insert(argv.end(), {"-u", user_});
      argv.insert(argv.end(), options.begin(), options.end());
    }
    argv.insert(argv.end(), {helper_, mode, "1", "9"});
    return RunProgram(argv, folder_);
  }

  // The same save with strace making the given occurrence of one of its
  // calls fail or die: `what` is "error=EIO", "signal=KILL" and the like.
  ProgramRun SaveInjecting(const std::string& mode, const SaveCall& call, const std::string& what) {
    return Save(mode, {"-o", "/dev/null", "-e",
                       "inject=" + call.name + ":" + what + ":when=" +
                           std::to_string(call.occurrence)});
  }

  // An empty history, so that every run keeps the old store afresh and
  // makes the same calls.
  void ResetHistory() {
    RemoveTree(dir_.state());
    ASSERT_EQ(mkdir(dir_.state().c_str(), 0755), 0);
    if (!user_.empty()) {
      struct passwd* user = getpwnam(user_.c_str());
      ASSERT_TRUE(user);
      ASSERT_EQ(chown(dir_.state().c_str(), user->pw_uid, user->pw_gid), 0);
    }
  }

  // The store's history folder, looked at directly: the saves may run as
  // another user, whose history this test's own reading would refuse.
  // "" for none.
  std::string HistoryFolder() {
    const std::string root = dir_.state() + "/objedit/history";
    if (!FileExists(root)) return "";
    const std::vector<std::string> folders = FolderEntries(root);
    EXPECT_LE(folders.size(), 1u);
    return folders.empty() ? "" : root + "/" + folders[0];
  }

  // The entries of the store's history, oldest first, each with its
  // content; a missing history has none.
  std::vector<std::string> HistoryContents() {
    std::vector<std::string> contents;
    const std::string folder = HistoryFolder();
    if (folder.empty()) return contents;
    for (const std::string& name : FolderEntries(folder)) {
      if (name[0] != '.' && name != "store-path") contents.push_back(ReadFileOrDie(folder + "/" + name));
    }
    return contents;
  }

  // Files in the history folder other than its entries and store-path:
  // the new files of killed writes.
  std::vector<std::string> HistoryLeftovers() {
    std::vector<std::string> leftovers;
    const std::string folder = HistoryFolder();
    if (folder.empty()) return leftovers;
    for (const std::string& name : FolderEntries(folder)) {
      if (name[0] == '.') leftovers.push_back(name);
    }
    return leftovers;
  }

  // The calls of one clean save, traced with `options` added; the store is
  // the old one again afterwards.
  std::vector<SaveCall> TraceCleanSave(const std::string& mode, std::vector<std::string> options = {}) {
    const std::string trace = dir_.File("trace");
    options.insert(options.end(), {"-o", trace});
    ResetHistory();
    ProgramRun run = Save(mode, options);
    EXPECT_TRUE(run.exited(0)) << run.output;
    EXPECT_EQ(ReadFileOrDie(store_), new_text_);
    std::vector<SaveCall> calls = CallsOfSave(ReadFileOrDie(trace));
    unlink(trace.c_str());
    WriteFileOrDie(store_, old_text_);
    EXPECT_FALSE(calls.empty()) << "no markers in the trace";
    return calls;
  }

  // What the store is now, for a fault message.
  std::string StoreState() {
    if (!FileExists(store_)) return "missing";
    std::string text = ReadFileOrDie(store_);
    if (text == old_text_) return "old";
    if (text == new_text_) return "new";
    // a save in place killed before its cut: the rest of the old text is
    // newlines, and the store reads as the new one
    if (text.size() > new_text_.size() && text.compare(0, new_text_.size(), new_text_) == 0 &&
        text.find_first_not_of('\n', new_text_.size()) == std::string::npos)
      return "new with blank lines";
    return "neither old nor new (" + std::to_string(text.size()) + " bytes)";
  }

  // Kills the save at the entry of each of its calls in turn; the store
  // must then be the complete old or the complete new one (in place: or,
  // after a kill while it was being written, anything, so long as the
  // old store is in the history). Every entry the history lists is whole.
  // For the real save, the next save must also succeed and leave nothing
  // behind, neither beside the store nor in the history.
  SweepResult KillSweep(const std::string& mode, bool in_place = false) {
    SweepResult result;
    for (const SaveCall& call : TraceCleanSave(mode)) {
      ++result.calls;
      ResetHistory();
      ProgramRun run = SaveInjecting(mode, call, "signal=KILL");
      if (run.killed(SIGKILL)) ++result.killed;
      const std::vector<std::string> kept = HistoryContents();
      for (const std::string& entry : kept) {
        if (entry != old_text_)
          result.faults.push_back("killed at " + call.line + ": a history entry of " +
                                  std::to_string(entry.size()) + " bytes is not the old store");
      }
      std::string state = StoreState();
      if (state == "old") {
        ++result.old_store;
      } else if (state == "new" || state == "new with blank lines") {
        ++result.new_store;
      } else if (!(in_place && call.name == "write" && kept.size() == 1)) {
        result.faults.push_back("killed at " + call.line + ": the store is " + state);
      }
      if (mode == "save") {
        // as the same user, whose own the history is
        ProgramRun next = Save(mode, user_.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"-e", "trace=none"});
        std::vector<std::string> entries = FolderEntries(folder_);
        if (!next.exited(0) || StoreState() != "new" || entries != std::vector<std::string>{kStoreName}) {
          result.faults.push_back("after a kill at " + call.line + " the next save left " +
                                  std::to_string(entries.size()) + " files: " + next.output);
        }
        if (!HistoryLeftovers().empty()) {
          result.faults.push_back("after a kill at " + call.line + " the next save left " +
                                  HistoryLeftovers()[0] + " in the history");
        }
      }
      WriteFileOrDie(store_, old_text_);
    }
    return result;
  }

  ScopedTempDir dir_;
  std::string helper_ = kHelper;
  std::string user_;  // who the save runs as under strace; empty: this process's user
  std::string folder_ = dir_.path();
  std::string store_ = dir_.File(kStoreName);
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
    ResetHistory();
    ProgramRun run = SaveInjecting("save", call, "error=EIO");
    std::string state = StoreState();
    if (run.exited(0)) {
      EXPECT_EQ(state, "new");
    } else {
      EXPECT_TRUE(run.exited(1)) << "status " << run.status << ": " << run.output;
      EXPECT_EQ(state, renamed ? "new" : "old");
      EXPECT_EQ(run.output.rfind(kMessageStart, 0), 0u) << run.output;
      EXPECT_NE(StampsNamed(run.output).find(kPictureKept), std::string::npos) << run.output;
      EXPECT_EQ(Lines(run.output).size(), 1u) << run.output;
    }
    EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kStoreName});
    if (call.name.rfind("rename", 0) == 0 && call.line.find("\"objects\")") != std::string::npos)
      renamed = true;
    WriteFileOrDie(kStoreName, old_text_);
  }
  EXPECT_TRUE(renamed) << "the save never renamed";
}

TEST_F(StoreFault, WriteAndFlushFailuresAreReported) {
  std::vector<SaveCall> calls = TraceCleanSave("save", {"-y"});
  const struct {
    const char* call;  // the first call of the save with this name
    const char* error;
    std::string message;
  } cases[] = {
      {"write", "ENOSPC", "No space left on device"},
      {"write", "EDQUOT", "Disk quota exceeded"},
      {"fsync", "EIO", "could not flush to disk: Input/output error"},
      {"close", "EIO", "could not close: Input/output error"},
      {"renameat", "EXDEV", "could not put the new file in place: Invalid cross-device link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.error);
    // the call on the store's new file (the history's come before)
    auto target = calls.end();
    for (auto it = calls.begin(); it != calls.end(); ++it) {
      if (it->name == c.call && (it->line.find("/.objects.new-") != std::string::npos ||
                                 it->line.find("\"objects\")") != std::string::npos)) {
        target = it;
        break;
      }
    }
    ASSERT_NE(target, calls.end()) << "the save makes no " << c.call;
    ResetHistory();
    ProgramRun run = SaveInjecting("save", *target, std::string("error=") + c.error);
    EXPECT_TRUE(run.exited(1)) << run.output;
    EXPECT_EQ(StampsNamed(run.output), kMessageStart + c.message + kPictureKept + "\n");
    EXPECT_EQ(StoreState(), "old");
    EXPECT_EQ(FolderEntries("."), std::vector<std::string>{kStoreName});
    // the picture is kept, and no copy of the store the same as it is now
    const std::vector<std::string> kept = HistoryContents();
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), old_text_), 0);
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

  size_t lock = find(R"(^\d+\s+flock\(\d+<)" + quoted(folder) + R"(>, LOCK_EX\|LOCK_NB\) = 0)");
  size_t read_open = find(R"(openat\(.*"objects", O_RDONLY)");
  size_t read = find(R"(^\d+\s+p?read(64)?\(\d+<)" + quoted(folder + "/objects") + ">");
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
  // let go by name or by closing the folder, whichever comes first
  const std::string lock_release =
      R"(^\d+\s+flock\()" + lock_fd[1].str() + "<" + quoted(folder) + R"(>, LOCK_UN\) = 0)";
  size_t unlock = std::min(find(lock_close + R"(\) = 0)", flush_folder), find(lock_release, flush_folder));
  // the old store is in its history before the new file is made
  size_t kept = find(R"(^\d+\s+renameat2?\(.*"\.new-[^"]*", \d+<[^>]*>, "[0-9T.Z]*-before-save")", read);
  EXPECT_LT(lock, read_open);
  EXPECT_LT(read_open, read);
  EXPECT_LT(read, kept);
  EXPECT_LT(kept, create);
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
    if (i > lock && i < unlock) {
      EXPECT_EQ(line.find("LOCK_UN"), std::string::npos) << line;
      EXPECT_FALSE(std::regex_search(line, std::regex(lock_close))) << line;
    }
  }
}

// ---------------------------------------------------------------- in place

// The save in a folder that refuses new files while the store may be
// written: run as the user nobody, since root may create files anywhere.
class StoreFaultInPlace : public StoreFault {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the save as the user nobody";
    if (!getpwnam("nobody") || !getgrnam("nogroup")) GTEST_SKIP() << "there is no user nobody";
    StoreFault::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    user_ = "nobody";
    helper_ = dir_.File("store_save_helper");
    WriteFileOrDie(helper_, ReadFileOrDie(kHelper));
    ASSERT_EQ(chmod(helper_.c_str(), 0755), 0);
    folder_ = dir_.File("folder");
    store_ = folder_ + "/" + kStoreName;
    ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
    WriteFileOrDie(store_, old_text_);
    ASSERT_EQ(chmod(store_.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder_.c_str(), 0555), 0);
    unlink(kStoreName);
  }
};

TEST_F(StoreFaultInPlace, KilledAtAnyCallLeavesOldNewOrAKeptStore) {
  std::vector<SaveCall> calls = TraceCleanSave("save", {"-y"});
  ASSERT_TRUE(std::any_of(calls.begin(), calls.end(),
                          [](const SaveCall& c) { return c.line.find("fallocate(") != std::string::npos; }))
      << "the save did not go in place";
  SweepResult result = KillSweep("save", true);
  for (const std::string& fault : result.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(result.killed, result.calls);
  EXPECT_GT(result.old_store, 0);
  EXPECT_GT(result.new_store, 0);
}

// A full file system, a file system that cannot reserve, and a failing
// write before the first byte: one line, status 1, the store unchanged.
TEST_F(StoreFaultInPlace, FailureBeforeTheFirstChangedByteLeavesTheStore) {
  std::vector<SaveCall> calls = TraceCleanSave("save", {"-y"});
  const struct {
    const char* call;
    const char* error;
    std::string message;
  } cases[] = {
      {"fallocate", "ENOSPC", "could not reserve space: No space left on device"},
      {"fallocate", "EOPNOTSUPP", "could not write in place: its file system cannot reserve space"},
      {"write", "ENOSPC", "No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.error);
    auto target = std::find_if(calls.begin(), calls.end(), [&](const SaveCall& call) {
      return call.name == c.call && call.line.find("/folder/objects>") != std::string::npos;
    });
    ASSERT_NE(target, calls.end());
    ResetHistory();
    ProgramRun run = SaveInjecting("save", *target, std::string("error=") + c.error);
    EXPECT_TRUE(run.exited(1)) << run.output;
    EXPECT_EQ(StampsNamed(run.output), kMessageStart + c.message + kPictureKept + "\n");
    EXPECT_EQ(StoreState(), "old");
    // the old store was kept first, and went again with the store unchanged
    const std::vector<std::string> kept = HistoryContents();
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), old_text_), 0);
  }
}

}  // namespace
