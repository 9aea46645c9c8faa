#include "web/store_upload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/byte_source.h"
#include "files/unique_fd.h"
#include "screens/objedit_hints.h"
#include "screens/objedit_lines.h"
#include "store/save_lines.h"
#include "store/store.h"
#include "store/store_reader.h"
#include "store/store_check.h"

namespace {

// "line 3: WHAT", the first of the check's notes, and how many more.
std::string Notes(const StoreCheck& check) {
  if (check.problems.empty()) return "";
  const StoreProblem& first = check.problems[0];
  std::string notes = "line " + std::to_string(first.line) + ": " + first.what;
  const uint64_t more = check.problem_count - 1;
  if (more > 0) notes += " (and " + std::to_string(more) + (more == 1 ? " more)" : " more)");
  return notes;
}

// The line of an upload whose save failed, the history named in the
// page's words: a store whose text the save would drop is refused when the
// history cannot keep it, and the line says why it could not.
std::string FailedUploadLine(const std::string& name, const SaveReport& report) {
  FailedSaveWords words;
  words.opening = "the upload of " + name + " failed: ";
  words.put_back = PutBackHint;
  words.history_failed = HistoryFailedText;
  return SaveReportLines("objedit", report, words).front();
}

// The file removed when the request ends, whichever way it ends; held
// before its descriptor's holder, so that the descriptor is closed first.
struct RemovedAtEnd {
  const std::string& path;
  ~RemovedAtEnd() { unlink(path.c_str()); }
};

}  // namespace

// The editor's reader decides: a file it reads all 576 values from is a
// store, whatever else `objtool check` notes in it (CR LF line ends, several
// numbers on a line, …), and the notes are told; a file it reads no value
// from is not a store; one it reads only in part would lose pictures, and
// is refused with the problem where the reading stops.
page_requests::Reply OpenChosenStore(const std::string& file, uint64_t size,
                                     const std::string& name) {
  if (size > kLargestUpload) {
    const uint64_t mb = 1 << 20;
    return {false, "objedit: cannot open " + name + ": not a store, at " +
                       std::to_string((size + mb - 1) / mb) + " MB: a store is never larger than " +
                       std::to_string(kLargestUpload / mb) + " MB, and the page reads no larger file"};
  }
  if (file.empty()) return {false, "objedit: the page's upload of " + name + " lent no file"};
  const RemovedAtEnd removed{file};
  const UniqueFd upload(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  const std::string failed = "objedit: the upload of " + name + " failed: ";
  if (upload.get() < 0) return {false, failed + std::strerror(errno)};

  StoreCheck check;
  {
    ByteSource source(upload.get(), 0);
    check = CheckStoreFile(source);
    if (source.read_error() != 0) return {false, failed + std::strerror(source.read_error())};
  }
  int values = 0;
  {
    ByteSource source(upload.get(), 0);
    StoreReader reader(source);
    StorePictures pictures{};
    values = ReadStorePictures(reader, &pictures);
  }
  const std::string notes = Notes(check);
  if (values == 0)
    return {false, "objedit: cannot open " + name + ": not a store" +
                       (notes.empty() ? "" : " (" + notes + ")")};
  if (values < kStoreIntegers)
    return {false, "objedit: cannot open " + name + ": not a whole store, only " +
                       std::to_string(values) + " of the " + std::to_string(kStoreIntegers) +
                       " values can be read (" + notes + ")"};

  const SaveReport report = ReplaceStoreFrom(kStoreName, upload.get());
  if (!report.saved()) return {false, FailedUploadLine(name, report)};
  std::string lines = "objedit: " + name + " is now the store";
  if (!notes.empty()) lines += "; notes: " + notes;
  const std::string warnings = SaveMessage(report);
  if (!warnings.empty()) lines += "\n" + warnings;
  return {true, lines};
}
