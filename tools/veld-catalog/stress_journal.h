// The journal of one stress worker: one line per operation the image database reported done,
// written right after it returned, fields separated by tabs:
//   I imageID path        P pathID directory       A albumID title        K keywordID title
//   AI albumID imageID    C albumID imageID caption   KI keywordID imageID   E imageID make
// A line cut short by a kill has no newline and is not read.
#pragma once

#include <string>
#include <vector>

namespace veld::catalog_tool {

struct JournalEntry {
  std::string kind;
  int id = 0, second = 0;  // second: the image ID of AI, C and KI
  std::string text;        // path, directory, title, caption or make
};

class JournalWriter {
 public:
  explicit JournalWriter(const std::string& path);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;
  // One write of the whole line, so that a kill leaves either all of it or a cut line.
  void Add(const char* kind, int id, int second, const std::string& text);

 private:
  int fd_ = -1;
};

// Every complete line of every journal file in dir.
std::vector<JournalEntry> ReadJournals(const std::string& dir);

}  // namespace veld::catalog_tool
