// The browser's files in memory: each call answers as Linux does (the same
// calls made on a real folder beside, results and trees compared), a file
// removed or renamed over stays whole for whoever holds it open, a folder
// read while its names are removed lists each once, and the storage's view
// (stands, the listing, lent files).
#include "files/memory_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// ---- the same calls on Linux and in memory

enum class Call { kRename, kUnlink, kRemoveFolder, kMakeFolder, kOpen, kStat, kAccess };

// One call to make on both sides. Paths are relative to the base folder, and `other` is null for
// calls that are not a rename.
struct Case {
  const char* what;
  std::vector<const char*> made;  // "name/" a folder, else a file holding its own name
  Call call;
  const char* path;
  const char* other;  // the rename's target
  int flags;          // the open's flags, the access's mode
};

// The tree under a folder: path -> "/" for a folder, else the bytes.
using Tree = std::map<std::string, std::string>;

// A real temporary folder and a folder in memory, filled alike by Make. A case is run once with
// OnLinux and once with InMemory, and then the two trees are compared. Both sides work relative to
// a descriptor of their base folder, so the same path strings serve for both.
class BothSides {
 public:
  BothSides() {
    linux_base_ = open(temp_.path().c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(memory_.MakeFolders("/base", 0755), 0);
    memory_base_ = memory_.Open(AT_FDCWD, "/base", O_RDONLY | O_DIRECTORY, 0);
  }
  // The real descriptor is closed here, before the members go and the temporary folder with them.
  ~BothSides() {
    close(linux_base_);
    memory_.Close(memory_base_);
  }

  // Makes one entry on both sides. A parent must be made before what it holds, so "d/" has to come
  // before "d/f". The exclusive create makes a name given twice fail.
  void Make(const char* name) {
    const size_t length = std::strlen(name);
    if (name[length - 1] == '/') {
      ASSERT_EQ(mkdirat(linux_base_, name, 0755), 0) << name;
      ASSERT_EQ(memory_.MakeFolderAt(memory_base_, name, 0755), 0) << name;
      return;
    }
    const int on_linux = openat(linux_base_, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(on_linux, 0) << name;
    // The bytes are the file's first name, so a tree shows which file ended up where: after "f" is
    // renamed over "g", the entry for "g" holds "f".
    ASSERT_EQ(write(on_linux, name, length), static_cast<ssize_t>(length));
    close(on_linux);
    const int in_memory = memory_.Open(memory_base_, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(in_memory, 0) << name;
    ASSERT_EQ(memory_.Write(in_memory, name, length), static_cast<ssize_t>(length));
    memory_.Close(in_memory);
  }

  // Gives 0 or a negative errno, the form in which the calls in memory answer, so that the two
  // results can be compared directly.
  int OnLinux(const Case& c) {
    int result = 0;
    struct stat st;
    switch (c.call) {
      case Call::kRename: result = renameat(linux_base_, c.path, linux_base_, c.other); break;
      case Call::kUnlink: result = unlinkat(linux_base_, c.path, 0); break;
      case Call::kRemoveFolder: result = unlinkat(linux_base_, c.path, AT_REMOVEDIR); break;
      case Call::kMakeFolder: result = mkdirat(linux_base_, c.path, 0755); break;
      case Call::kStat: result = fstatat(linux_base_, c.path, &st, 0); break;
      case Call::kAccess: result = faccessat(linux_base_, c.path, c.flags, 0); break;
      case Call::kOpen:
        result = openat(linux_base_, c.path, c.flags, 0644);
        // The descriptor's number would differ between the two sides, so an open that works is
        // closed again and counts as 0.
        if (result >= 0) result = close(result);
        break;
    }
    return result < 0 ? -errno : 0;
  }

  int InMemory(const Case& c) {
    struct stat st;
    switch (c.call) {
      case Call::kRename: return memory_.RenameAt(memory_base_, c.path, memory_base_, c.other);
      case Call::kUnlink: return memory_.RemoveAt(memory_base_, c.path, false);
      case Call::kRemoveFolder: return memory_.RemoveAt(memory_base_, c.path, true);
      case Call::kMakeFolder: return memory_.MakeFolderAt(memory_base_, c.path, 0755);
      case Call::kStat: return memory_.StatAt(memory_base_, c.path, &st);
      case Call::kAccess: return memory_.AccessAt(memory_base_, c.path, c.flags);
      case Call::kOpen: {
        const int fd = memory_.Open(memory_base_, c.path, c.flags, 0644);
        return fd < 0 ? fd : memory_.Close(fd);
      }
    }
    // Reached by no value of Call; it gives the function a result after the switch.
    return -ENOSYS;
  }

  // Walks the real folder with a stack of folders still to read. Their paths are kept relative and
  // end in "/", with "" for the base itself, so that a name can simply be appended: "d/" and "f"
  // give "d/f".
  Tree LinuxTree() const {
    Tree tree;
    std::vector<std::string> folders{""};
    while (!folders.empty()) {
      const std::string folder = folders.back();
      folders.pop_back();
      DIR* dir = opendir((temp_.path() + "/" + folder).c_str());
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Following these two would lead back to folders already read, and the walk would not end.
        if (name == "." || name == "..") continue;
        const std::string path = folder + name;
        struct stat st;
        stat((temp_.path() + "/" + path).c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
          tree[path] = "/";
          folders.push_back(path + "/");
        } else {
          tree[path] = ReadFileOrDie(temp_.path() + "/" + path);
        }
      }
      closedir(dir);
    }
    return tree;
  }

  Tree MemoryTree() const {
    Tree tree;
    for (const MemoryFiles::Listed& file : memory_.ListUnder("/base")) {
      // Cuts the six characters of "/base/" so that the keys match those of LinuxTree. This needs
      // a listing without the folder itself, whose path is shorter than that.
      const std::string path = file.path.substr(std::strlen("/base/"));
      if (S_ISDIR(file.mode)) {
        tree[path] = "/";
      } else {
        const std::vector<unsigned char>* bytes = memory_.Bytes(file.path.c_str());
        // Null bytes get a text that no file made here holds, so such a file shows up as a
        // difference instead of passing for an empty one.
        tree[path] = bytes ? std::string(bytes->begin(), bytes->end()) : "(no bytes)";
      }
    }
    return tree;
  }

 private:
  ScopedTempDir temp_;
  int linux_base_ = -1;
  MemoryFiles memory_;
  int memory_base_ = -1;
};

TEST(MemoryFilesTest, EachCallAnswersAndLeavesTheFilesAsLinuxDoes) {
  // Gives the cases a full folder, an empty one and two files. Parents stand before their
  // contents, as Make needs.
  const std::vector<const char*> tree = {"d/", "d/f", "e/", "f", "g"};
  // No expected errors are written down: Linux gives them when the test runs. Cases that succeed
  // need the trees as well. The read-only truncating open, for example, empties the file on Linux,
  // which the result 0 alone would not show. The files are made with 0644, which has no execute
  // bit, so running one is refused even to root.
  const Case cases[] = {
      {"a file renamed over a file", tree, Call::kRename, "f", "g", 0},
      {"a file renamed into a folder", tree, Call::kRename, "f", "d/h", 0},
      {"a file renamed onto itself", tree, Call::kRename, "f", "./f", 0},
      {"a folder renamed over an empty folder", tree, Call::kRename, "d", "e", 0},
      {"a folder renamed over a full one", tree, Call::kRename, "e", "d", 0},
      {"a folder renamed over a file", tree, Call::kRename, "d", "f", 0},
      {"a file renamed over a folder", tree, Call::kRename, "f", "e", 0},
      {"a folder renamed into itself", tree, Call::kRename, "d", "d/x", 0},
      {"a rename of nothing", tree, Call::kRename, "x", "y", 0},
      {"a rename into a missing folder", tree, Call::kRename, "f", "x/f", 0},
      {"a rename through a file", tree, Call::kRename, "f", "g/f", 0},
      {"a file renamed to a name ending in /", tree, Call::kRename, "f", "h/", 0},
      {"a folder renamed by a path ending in /", tree, Call::kRename, "e/", "h", 0},
      {"a file removed", tree, Call::kUnlink, "d/f", nullptr, 0},
      {"a folder unlinked", tree, Call::kUnlink, "e", nullptr, 0},
      {"nothing unlinked", tree, Call::kUnlink, "x", nullptr, 0},
      {"an empty folder removed", tree, Call::kRemoveFolder, "e", nullptr, 0},
      {"a full folder removed", tree, Call::kRemoveFolder, "d", nullptr, 0},
      {"a file removed as a folder", tree, Call::kRemoveFolder, "f", nullptr, 0},
      {"\".\" removed", tree, Call::kRemoveFolder, "e/.", nullptr, 0},
      {"a folder made", tree, Call::kMakeFolder, "d/n", nullptr, 0},
      {"a folder made over a file", tree, Call::kMakeFolder, "f", nullptr, 0},
      {"a folder made in a missing one", tree, Call::kMakeFolder, "x/n", nullptr, 0},
      {"a folder made with a trailing /", tree, Call::kMakeFolder, "n//", nullptr, 0},
      {"an exclusive create of what is there", tree, Call::kOpen, "f", nullptr, O_WRONLY | O_CREAT | O_EXCL},
      {"a create", tree, Call::kOpen, "d/n", nullptr, O_WRONLY | O_CREAT | O_EXCL},
      {"a truncating open", tree, Call::kOpen, "f", nullptr, O_WRONLY | O_TRUNC},
      {"a read-only truncating open", tree, Call::kOpen, "g", nullptr, O_RDONLY | O_TRUNC},
      {"a folder opened for writing", tree, Call::kOpen, "d", nullptr, O_WRONLY},
      {"a file opened as a folder", tree, Call::kOpen, "f", nullptr, O_RDONLY | O_DIRECTORY},
      {"a folder opened as a folder", tree, Call::kOpen, "d/..", nullptr, O_RDONLY | O_DIRECTORY},
      {"a file opened by a path ending in /", tree, Call::kOpen, "f/", nullptr, O_RDONLY},
      {"a missing file opened", tree, Call::kOpen, "x", nullptr, O_RDONLY},
      {"a file created by a path ending in /", tree, Call::kOpen, "n/", nullptr, O_WRONLY | O_CREAT},
      {"a stat through a file", tree, Call::kStat, "f/x", nullptr, 0},
      {"a stat through ..", tree, Call::kStat, "d/../e/.", nullptr, 0},
      {"a stat of \"\"", tree, Call::kStat, "", nullptr, 0},
      {"an access to write", tree, Call::kAccess, "f", nullptr, W_OK},
      {"an access to run a file no one may run", tree, Call::kAccess, "f", nullptr, X_OK},
      {"an access to search a folder", tree, Call::kAccess, "d", nullptr, X_OK},
  };
  for (const Case& c : cases) {
    // Both folders are made anew for each case, so what one call changes cannot reach the next.
    BothSides sides;
    for (const char* name : c.made) sides.Make(name);
    const int expected = sides.OnLinux(c);
    EXPECT_EQ(sides.InMemory(c), expected) << c.what << ": Linux answers " << std::strerror(-expected);
    EXPECT_EQ(sides.MemoryTree(), sides.LinuxTree()) << c.what;
  }
}

// ---- what only the memory's own tests show

std::string ReadAll(MemoryFiles& files, int fd) {
  // The small buffer makes one text take several reads, which tests that the position moves on: 13
  // bytes take five reads, and a sixth gives 0. A negative answer ends the loop too, so the caller
  // must compare the text.
  std::string text;
  char buffer[3];
  for (ssize_t n; (n = files.Read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  return text;
}

int Put(MemoryFiles& files, const char* path, const std::string& text) {
  return files.PutFile(path, 0644, text.data(), text.size());
}

TEST(MemoryFilesTest, AFileRemovedOrRenamedOverStaysWholeForWhoeverHasItOpen) {
  MemoryFiles files;
  ASSERT_EQ(Put(files, "/old", "the old bytes"), 0);
  // Opened before the rename, so this descriptor must stay with the old file while the name goes
  // over to the new one.
  const int reader = files.Open(AT_FDCWD, "/old", O_RDONLY, 0);
  ASSERT_GE(reader, MemoryFiles::kFirstDescriptor);
  // the way a store is replaced: a new file renamed over it
  ASSERT_EQ(Put(files, "/new", "the new bytes"), 0);
  ASSERT_EQ(files.RenameAt(AT_FDCWD, "/new", AT_FDCWD, "/old"), 0);
  EXPECT_EQ(ReadAll(files, reader), "the old bytes");
  const int again = files.Open(AT_FDCWD, "/old", O_RDONLY, 0);
  EXPECT_EQ(ReadAll(files, again), "the new bytes");
  // and removed while open
  ASSERT_EQ(files.RemoveAt(AT_FDCWD, "/old", false), 0);
  // The last ReadAll left the position at the end. Going back to 4 skips "the ", and the bytes can
  // still be read although no name leads to them.
  EXPECT_EQ(files.Seek(again, 4, SEEK_SET), 4);
  EXPECT_EQ(ReadAll(files, again), "new bytes");
  struct stat st;
  EXPECT_EQ(files.Stat(again, &st), 0);
  // The length of "the new bytes": removing the name does not shorten the file.
  EXPECT_EQ(st.st_size, 13);
  // the storage's putting in keeps an open file too
  ASSERT_EQ(Put(files, "/kept", "first"), 0);
  const int kept = files.Open(AT_FDCWD, "/kept", O_RDONLY, 0);
  ASSERT_EQ(Put(files, "/kept", "second"), 0);
  // Putting a file under a name in use gives the name a new file and does not write into the old
  // one, or this would read "second".
  EXPECT_EQ(ReadAll(files, kept), "first");
  for (int fd : {reader, again, kept}) EXPECT_EQ(files.Close(fd), 0);
  // The number was given up by the first close, so closing it again is an error.
  EXPECT_EQ(files.Close(kept), -EBADF);
}

TEST(MemoryFilesTest, WritesAppendsAndTruncationsChangeTheBytesAsAsked) {
  MemoryFiles files;
  const int fd = files.Open(AT_FDCWD, "/f", O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(files.Write(fd, "abcdef", 6), 6);
  EXPECT_EQ(files.Seek(fd, 2, SEEK_SET), 2);
  // Writes over two bytes in the middle and must leave the "ef" after them: a write does not cut
  // the file short.
  ASSERT_EQ(files.Write(fd, "XY", 2), 2);
  // Zeroed and longer than the six bytes read, so the text ends in a zero for the string
  // comparison.
  char got[8] = {};
  // Reads from the offset given, 0, although the write has left the descriptor's own position at
  // 4.
  EXPECT_EQ(files.ReadAt(fd, got, sizeof got, 0), 6);
  EXPECT_STREQ(got, "abXYef");
  EXPECT_EQ(files.Truncate(fd, 3), 0);
  EXPECT_EQ(files.Seek(fd, 0, SEEK_END), 3);
  // a write past the end fills the gap with zeros
  EXPECT_EQ(files.Seek(fd, 5, SEEK_SET), 5);
  ASSERT_EQ(files.Write(fd, "Z", 1), 1);
  // Fills the buffer with something other than zero, so the zeros found at 3 and 4 must have come
  // from the file.
  std::memset(got, '-', sizeof got);
  EXPECT_EQ(files.ReadAt(fd, got, sizeof got, 0), 6);
  // Both strings are built with their length, since the zeros inside would otherwise end them
  // after "abX".
  EXPECT_EQ(std::string(got, 6), std::string("abX\0\0Z", 6));
  EXPECT_EQ(files.Close(fd), 0);

  const int appender = files.Open(AT_FDCWD, "/f", O_WRONLY | O_APPEND, 0);
  // No seek comes before this: O_APPEND itself must put the byte at the end, as a write at
  // position 0 would replace the "a".
  ASSERT_EQ(files.Write(appender, "!", 1), 1);
  EXPECT_EQ(files.Read(appender, got, 1), -EBADF);  // written only
  EXPECT_EQ(files.Close(appender), 0);
  const int reader = files.Open(AT_FDCWD, "/f", O_RDONLY, 0);
  EXPECT_EQ(files.Write(reader, "x", 1), -EBADF);  // read only
  // Refused with EINVAL and not EBADF, as ftruncate does on Linux for a descriptor that is not
  // open for writing.
  EXPECT_EQ(files.Truncate(reader, 0), -EINVAL);
  // Seven bytes: the six from before and the appended "!". The refused write and truncation have
  // changed nothing.
  EXPECT_EQ(ReadAll(files, reader), std::string("abX\0\0Z!", 7));
  EXPECT_EQ(files.Close(reader), 0);
}

// Reads the open folder `fd` to its end, `per_call` records a call, calling
// `each` with every name but "." and "..".
void ReadFolder(MemoryFiles& files, int fd, size_t per_call, const std::function<void(const std::string&)>& each,
                std::vector<std::string>* dots) {
  // The size decides how many records one call can hand over, and so how far reading runs ahead of
  // the removals made in `each`.
  std::vector<char> records(per_call * sizeof(dirent));
  for (;;) {
    const ssize_t n = files.ReadFolder(fd, records.data(), records.size());
    ASSERT_GE(n, 0);
    if (n == 0) return;
    for (ssize_t at = 0; at < n;) {
      dirent record;
      // Copied out because a record's place in a plain char buffer need not be aligned for a
      // dirent.
      std::memcpy(&record, records.data() + at, sizeof record);
      // Goes on by the length the record states, since a call may hand over several records in a
      // row.
      at += record.d_reclen;
      const std::string name = record.d_name;
      if (name == "." || name == "..") {
        dots->push_back(name);
      } else {
        each(name);
      }
    }
  }
}

TEST(MemoryFilesTest, AFolderReadWhileItsNamesAreRemovedOrAddedGivesEachNameItKeepsOnce) {
  // (records a call has handed over are the caller's: a name removed after
  // that is still among them, on Linux too)
  for (size_t per_call : {1, 2, 5}) {
    // Run with room for 1, 2 and 5 records, so that the changes fall both between calls and in the
    // middle of a batch already handed over.
    MemoryFiles files;
    ASSERT_EQ(files.MakeFolders("/h", 0700), 0);
    std::vector<std::string> made;
    for (int i = 0; i < 12; ++i) {
      made.push_back("entry-" + std::to_string(i));
      ASSERT_EQ(Put(files, ("/h/" + made.back()).c_str(), "x"), 0);
    }
    const int fd = files.Open(AT_FDCWD, "/h", O_RDONLY | O_DIRECTORY, 0);
    std::vector<std::string> seen;
    std::vector<std::string> dots;
    // the leftovers' sweep: each entry removed as it is read, and others
    // removed and made meanwhile
    ReadFolder(files, fd, per_call, [&](const std::string& name) {
      seen.push_back(name);
      // "late" is spared so that the second reading has something left to find.
      if (name != "late") {
        EXPECT_EQ(files.RemoveAt(fd, name.c_str(), false), 0) << name;
      }
      // The third name is entry-2. Even with five records a call, the first batch is ".", ".." and
      // entries 0 to 2, so entry-11 has not been handed over yet and must not turn up.
      if (seen.size() == 3) {
        EXPECT_EQ(files.RemoveAt(fd, "entry-11", false), 0);
      } else if (seen.size() == 4) {
        // Made while the reading is under way. The order expected below puts it after all the
        // older names.
        EXPECT_EQ(Put(files, "/h/late", "x"), 0);
      }
    }, &dots);
    made.pop_back();  // entry-11, removed before it was read
    made.push_back("late");
    // Compares the order too: entry-0 to entry-10 as they were made, then "late". A position that
    // slipped when a name was removed would skip an entry or give one twice.
    EXPECT_EQ(seen, made) << per_call << " a call";
    EXPECT_EQ(dots, (std::vector<std::string>{".", ".."}));
    // read again from the start: what is left
    EXPECT_EQ(files.Seek(fd, 0, SEEK_SET), 0);
    seen.clear();
    dots.clear();
    ReadFolder(files, fd, per_call, [&](const std::string& name) { seen.push_back(name); }, &dots);
    EXPECT_EQ(seen, (std::vector<std::string>{"late"}));
    EXPECT_EQ(files.Close(fd), 0);
  }
  MemoryFiles files;
  ASSERT_EQ(Put(files, "/f", "x"), 0);
  const int file = files.Open(AT_FDCWD, "/f", O_RDONLY, 0);
  char records[sizeof(dirent)];
  EXPECT_EQ(files.ReadFolder(file, records, sizeof records), -ENOTDIR);
  const int root = files.Open(AT_FDCWD, "/", O_RDONLY | O_DIRECTORY, 0);
  // One byte short of a whole record: the answer is an error, since 0 would look like the end of
  // the folder.
  EXPECT_EQ(files.ReadFolder(root, records, sizeof records - 1), -EINVAL);  // no room for one
}

TEST(MemoryFilesTest, TheCurrentFolderFollowsRenamesAndARemovedOneHoldsNothing) {
  MemoryFiles files;
  ASSERT_EQ(files.MakeFolders("/home/objedit", 0755), 0);
  ASSERT_EQ(files.ChangeFolder("/home/objedit"), 0);
  char path[32];
  // The count includes the closing zero: 13 characters and one more. That is why room for 13 is
  // too little below.
  EXPECT_EQ(files.CurrentFolder(path, sizeof path), 14);
  EXPECT_STREQ(path, "/home/objedit");
  EXPECT_EQ(files.CurrentFolder(path, 13), -ERANGE);
  ASSERT_EQ(Put(files, "objects", "1\n"), 0);  // relative to it
  EXPECT_NE(files.Bytes("/home/objedit/objects"), nullptr);
  // Renames the parent of the current folder. The path must follow, which a path stored as text at
  // ChangeFolder would not do.
  ASSERT_EQ(files.RenameAt(AT_FDCWD, "/home", AT_FDCWD, "/house"), 0);
  EXPECT_EQ(files.CurrentFolder(path, sizeof path), 15);
  EXPECT_STREQ(path, "/house/objedit");
  // ".." is taken from the current folder and must lead to /house, the parent's new name.
  EXPECT_EQ(files.ExistsAt(AT_FDCWD, "../objedit/objects"), 0);
  EXPECT_EQ(files.ChangeFolder("objects"), -ENOTDIR);
  EXPECT_EQ(files.ReadLinkAt(AT_FDCWD, "objects"), -EINVAL);  // there, and no link
  EXPECT_EQ(files.ReadLinkAt(AT_FDCWD, "none"), -ENOENT);

  // The folder has to be empty before it can be removed, so its file goes first.
  ASSERT_EQ(files.RemoveAt(AT_FDCWD, "objects", false), 0);
  ASSERT_EQ(files.RemoveAt(AT_FDCWD, "/house/objedit", true), 0);
  // The removed folder is still the current one but has no path any more, and nothing new can be
  // made in it. Absolute paths go on working, as the check of "/house" shows.
  EXPECT_EQ(files.CurrentFolder(path, sizeof path), -ENOENT);
  EXPECT_EQ(files.Open(AT_FDCWD, "new", O_WRONLY | O_CREAT, 0600), -ENOENT);
  EXPECT_EQ(files.MakeFolderAt(AT_FDCWD, "new", 0700), -ENOENT);
  EXPECT_EQ(files.ExistsAt(AT_FDCWD, "/house"), 0);
  EXPECT_EQ(files.RemoveAt(AT_FDCWD, "/", true), -EBUSY);
  // The path is relative, so the folder's descriptor is needed, and 42 was never opened.
  EXPECT_EQ(files.Open(42, "x", O_RDONLY, 0), -EBADF);
}

TEST(MemoryFilesTest, DescriptorsAreTheLowestFreeAndFlagsChangeOnlyWhatMay) {
  MemoryFiles files;
  ASSERT_EQ(Put(files, "/f", "x"), 0);
  const int first = files.Open(AT_FDCWD, "/f", O_RDONLY | O_NONBLOCK, 0);
  const int second = files.Open(AT_FDCWD, "/f", O_RDWR, 0);
  EXPECT_EQ(first, MemoryFiles::kFirstDescriptor);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(files.Flags(first), O_RDONLY | O_NONBLOCK);
  // The new flags lack O_NONBLOCK, so it is cleared, while the O_RDWR in them is ignored and the
  // file stays read only.
  EXPECT_EQ(files.SetFlags(first, O_RDWR), 0);  // the access mode stays
  EXPECT_EQ(files.Flags(first), O_RDONLY);
  EXPECT_EQ(files.Close(first), 0);
  // `second` is still open one above, so the number just freed is the lowest and must be given out
  // again.
  EXPECT_EQ(files.Open(AT_FDCWD, "/f", O_RDONLY, 0), first);
  EXPECT_EQ(files.Flags(2), -EBADF);
  EXPECT_EQ(files.Flags(99), -EBADF);
}

TEST(MemoryFilesTest, TheStorageSeesEachChangeOfTheBytesAndEveryFileButLentOnes) {
  MemoryFiles files;
  // Tells the three answers of Stand apart: -1 for nothing there, 0 for a folder, and more than 0
  // for a file, which changes when its bytes are written.
  EXPECT_EQ(files.Stand("/home/o"), -1);
  ASSERT_EQ(files.MakeFolders("/home/o/.local/state", 0700), 0);
  EXPECT_EQ(files.Stand("/home/o"), 0);
  ASSERT_EQ(Put(files, "/home/o/objects", "1\n"), 0);
  ASSERT_EQ(Put(files, "/home/o/.local/state/entry", "2\n"), 0);
  const double before = files.Stand("/home/o/objects");
  EXPECT_GT(before, 0);
  // Two files have different stands, so one file put in the place of another can be noticed.
  EXPECT_NE(files.Stand("/home/o/.local/state/entry"), before);

  // the same bytes written again are a change too
  const int fd = files.Open(AT_FDCWD, "/home/o/objects", O_WRONLY | O_TRUNC, 0);
  ASSERT_EQ(files.Write(fd, "1\n", 2), 2);
  EXPECT_EQ(files.Close(fd), 0);
  const double after = files.Stand("/home/o/objects");
  EXPECT_NE(after, before);
  EXPECT_EQ(files.ChangeModeAt(AT_FDCWD, "/home/o/objects", 0600), 0);
  // A change of mode leaves the bytes alone, so the stand stays.
  EXPECT_EQ(files.Stand("/home/o/objects"), after);

  // Static, because the lambdas below capture nothing and could not reach a local variable
  // otherwise.
  static std::vector<int> released;
  static const MemoryFiles::Lender lender = {
      [](int, void* bytes, size_t size, off_t offset) {
        const std::string lent = "lent bytes";
        // Gives no more than what is left after the offset: from 5 that is 5 bytes, and from 10 it
        // is 0, which ends the reading.
        const size_t n = std::min(size, lent.size() - static_cast<size_t>(offset));
        std::memcpy(bytes, lent.data() + offset, n);
        return n;
      },
      [](int id) { released.push_back(id); }};
  // The size, 10, is that of "lent bytes", and 7 is the id that comes back when the file is let
  // go.
  ASSERT_EQ(files.PutLent("/home/o/upload", 10, 7, &lender), 0);

  std::map<std::string, std::pair<mode_t, bool>> listed;
  for (const MemoryFiles::Listed& file : files.ListUnder("/home/o")) {
    // Keeps whether the listing's stand equals the one Stand gives, since the numbers themselves
    // are not fixed.
    listed[file.path] = {file.mode, file.stand == files.Stand(file.path.c_str())};
  }
  // The lent upload is missing here on purpose, and so is /home/o itself. The mode of `objects` is
  // the one set by the change above.
  const std::map<std::string, std::pair<mode_t, bool>> expected = {
      {"/home/o/.local", {S_IFDIR | 0700, true}},
      {"/home/o/.local/state", {S_IFDIR | 0700, true}},
      {"/home/o/.local/state/entry", {S_IFREG | 0644, true}},
      {"/home/o/objects", {S_IFREG | 0600, true}},
  };
  EXPECT_EQ(listed, expected);

  // a lent file: read through its lender, never written, let go once
  // neither its name nor a descriptor holds it
  const int lent = files.Open(AT_FDCWD, "/home/o/upload", O_RDONLY, 0);
  EXPECT_EQ(files.Open(AT_FDCWD, "/home/o/upload", O_RDWR, 0), -EROFS);
  EXPECT_EQ(files.Seek(lent, 5, SEEK_SET), 5);
  EXPECT_EQ(ReadAll(files, lent), "bytes");
  // A lent file has no bytes in memory to point to, so null is the answer although the file is
  // there.
  EXPECT_EQ(files.Bytes("/home/o/upload"), nullptr);
  EXPECT_EQ(files.RemoveAt(AT_FDCWD, "/home/o/upload", false), 0);
  // The name is gone but `lent` still holds the file, so the lender must not be told yet. The
  // close that follows is what releases id 7.
  EXPECT_TRUE(released.empty());
  EXPECT_EQ(files.Close(lent), 0);
  EXPECT_EQ(released, std::vector<int>{7});
  // one that cannot be put is let go at once
  EXPECT_EQ(files.PutLent("/home/o/objects", 3, 8, &lender), -EEXIST);
  EXPECT_EQ(released, (std::vector<int>{7, 8}));
}

}  // namespace
