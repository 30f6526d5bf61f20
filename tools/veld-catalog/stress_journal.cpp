// Writing a journal line in one system call, and reading back the complete lines of a folder's
// journals.
#include "tools/veld-catalog/stress_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace veld::catalog_tool {

// O_APPEND puts every write at the current end of the file. If the open fails, fd_ stays negative
// and the first Add ends the process.
JournalWriter::JournalWriter(const std::string& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

JournalWriter::~JournalWriter() {
  if (fd_ >= 0) ::close(fd_);
}

// The line is tab-separated: kind, id, second, text, then a newline; ReadJournals splits it the
// same way.
void JournalWriter::Add(const char* kind, int id, int second, const std::string& text) {
  const std::string line =
      std::string(kind) + '\t' + std::to_string(id) + '\t' + std::to_string(second) + '\t' + text + '\n';
  // A short write is treated like a failed one, because a partial line would make the journal
  // disagree with the catalog.
  if (fd_ < 0 || ::write(fd_, line.data(), line.size()) != ssize_t(line.size())) {
    // A worker that cannot journal cannot be checked: it stops at once.
    std::perror("stress journal");
    // _exit ends the process at once, without running destructors, so nothing further happens
    // after the failure. Status 4 is distinct from a worker's returned 0, 1 and 3.
    _exit(4);
  }
}

// Reads every entry of dir whatever its name. The error_code overload makes a missing folder yield
// an empty list instead of throwing.
std::vector<JournalEntry> ReadJournals(const std::string& dir) {
  std::vector<JournalEntry> entries;
  std::error_code ec;
  for (const auto& file : std::filesystem::directory_iterator(dir, ec)) {
    std::ifstream in(file.path(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    size_t begin = 0;
    // Only text up to each newline is parsed, so a final line cut short by a kill is never read.
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
      const std::string line = text.substr(begin, end - begin);
      JournalEntry e;
      const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
      // Lines with fewer than three tabs are skipped. The text field takes the rest of the line,
      // tabs included.
      if (t3 == std::string::npos) continue;
      e.kind = line.substr(0, t1);
      e.id = std::stoi(line.substr(t1 + 1, t2 - t1 - 1));
      e.second = std::stoi(line.substr(t2 + 1, t3 - t2 - 1));
      e.text = line.substr(t3 + 1);
      entries.push_back(std::move(e));
    }
  }
  return entries;
}

}  // namespace veld::catalog_tool
