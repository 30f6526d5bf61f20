// Test helpers around the independent mdbtools programs (mdb-export, mdb-tables, mdb-schema): run
// them on a file, split their output into rows and values, and compare dates by their text form.
#pragma once

#include <string>
#include <vector>

namespace veld::source::testing {

// True when the mdbtools programs are installed.
bool MdbToolsAvailable();

// Runs a shell command; returns its standard output and sets *status to its exit status.
std::string RunShell(const std::string& command, int* status = nullptr);

// A shell word holding `text` literally.
std::string ShellQuote(const std::string& text);

// mdb-export of one table (parsed from its CSV): header names and rows of values, NULL as "NULL", dates as
// "YYYY-MM-DD HH:MM:SS", binary values stripped.
struct Export {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::string errors;  // what mdb-export wrote to standard error
};
Export MdbExport(const std::string& file, const std::string& table);

// Seconds since 1899-12-30 00:00:00 of an OLE date, and of mdb-export's date text (-1 if unparsable).
long long OleDateSeconds(double date);
long long ExportDateSeconds(const std::string& text);

// A fresh empty directory under the test's temporary directory.
std::string TempDir(const std::string& name);

}  // namespace veld::source::testing
