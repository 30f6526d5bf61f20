// What every veld-table command shares: one engine context set up for command-line use (errors
// kept quiet and reported here with their code, location and file), opening tables, and the
// UTF-8/UTF-16 conversions of the text the commands read and print.
#pragma once

#include <string>

#include "engine/classes/code4.h"
#include "engine/engine.h"

class ToolContext {
 public:
  ToolContext();
  ~ToolContext();
  ToolContext(const ToolContext&) = delete;
  ToolContext& operator=(const ToolContext&) = delete;

  CODE4* c4() { return code_.c4(); }
  bool ready() const { return code_.isValid(); }

  // Opens a table (exclusively when asked); null after reporting the error.
  DATA4* open(const std::string& file, bool exclusive = false);
  // Prints the context's pending error for file to standard error and clears it; returns
  // kExitFailed.
  int failed(const std::string& file);
  // Prints a usage problem and the usage line of the command being run; returns kExitUsage.
  int usage(const std::string& text);
  void setUsage(std::string line) { usage_ = std::move(line); }

 private:
  Code4 code_;
  std::string usage_;
};

std::u16string toolUtf8ToUtf16(const std::string& text);
std::string toolUtf16ToUtf8(const char16_t* text, size_t units);
