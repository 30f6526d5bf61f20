// Running mdbtools from tests and parsing what it prints.
#include "tests/source_catalog/mdbtools.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace veld::source::testing {
namespace {

// Counts days from 1970-01-01 to a Gregorian date, negative before it. For example, 1970-01-01
// gives y 1969, era 4, yoe 369, doy (1530+2)/5 = 306, doe 134685+92-3+306 = 135080, and 4*146097 +
// 135080 - 719468 = 0.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as the last months of the year before, so each counted year runs
  // March to February and the leap day falls at its end.
  y -= m <= 2;
  // Rounds toward minus infinity, so negative years land in the right 400-year era.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

bool MdbToolsAvailable() {
  int status = 0;
  // `command -v` with all three names fails if any one is missing. A failed popen also leaves
  // status nonzero (-1), so this reports false.
  RunShell("command -v mdb-export mdb-tables mdb-schema >/dev/null 2>&1", &status);
  return status == 0;
}

// Reads standard output to end of file; standard error goes wherever the command sends it. The
// status is pclose's raw wait status, and -1 with empty output when the pipe cannot be opened.
std::string RunShell(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status) *status = -1;
    return out;
  }
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), so it's turns into
  // 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Splits mdb-export's CSV output: values separated by commas, rows by newlines, text in double
// quotes with inner quotes doubled (so that delimiters inside text are kept).
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string value;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // A doubled quote inside quoted text stands for one literal quote and consumes both
      // characters.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        value += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        value += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(value);
      value.clear();
    } else if (c == '\n') {
      row.push_back(value);
      rows.push_back(row);
      row.clear();
      value.clear();
    } else {
      value += c;
    }
  }
  // Keeps a last line that has no newline; a final newline adds no empty row, and empty text gives
  // no rows.
  if (!value.empty() || !row.empty()) {
    row.push_back(value);
    rows.push_back(row);
  }
  return rows;
}

Export MdbExport(const std::string& file, const std::string& table) {
  // TempDir wipes the folder first, so errors from an earlier export in this process are not read
  // again.
  const std::string errors = TempDir("mdb-export-errors") + "/stderr";
  const std::string command = "mdb-export -b strip -0 NULL -D '%Y-%m-%d %H:%M:%S' -T '%Y-%m-%d %H:%M:%S' " +
                              ShellQuote(file) + " " + ShellQuote(table) + " 2>" + ShellQuote(errors);
  Export e;
  std::vector<std::vector<std::string>> rows = ParseCsv(RunShell(command));
  // The first row is the header; empty output leaves both header and rows empty.
  if (!rows.empty()) {
    e.header = rows.front();
    e.rows.assign(rows.begin() + 1, rows.end());
  }
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  e.errors = text.str();
  return e;
}

// OLE dates are days with a day fraction, so 1.5 gives 129600 seconds; rounding absorbs floating
// error.
long long OleDateSeconds(double date) { return std::llround(date * 86400.0); }

long long ExportDateSeconds(const std::string& text) {
  int y, mo, d, h, mi, s;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return -1;
  // The day count relative to 1899-12-30, so "1900-01-01 00:00:00" gives 2 days, 172800 seconds.
  const long long days = DaysFromCivil(y, unsigned(mo), unsigned(d)) - DaysFromCivil(1899, 12, 30);
  return days * 86400 + h * 3600 + mi * 60 + s;
}

std::string TempDir(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  const std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") /
                                    ("veld-source-" + std::to_string(getpid()) + "-" + name);
  // Removing before creating makes the folder empty even if this process made it before.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace veld::source::testing
