// Test support: whole-file read and write helpers.
#include "temp_registry.h"

#include <fstream>
#include <sstream>

namespace veld::com::test {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace veld::com::test
