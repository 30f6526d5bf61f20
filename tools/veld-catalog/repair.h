// veld-catalog repair and stress as commands: their arguments, messages and exit status.
#pragma once

#include <string>

namespace veld::catalog_tool {

// Repairs the catalog in dir and prints each change, then "DIR: repaired", "DIR: sound, nothing
// changed" or what could not be repaired. 0 when the catalog is sound at the end, 1 otherwise.
int Repair(const std::string& dir);
// veld-catalog stress with the arguments after "stress"; 2 for bad usage.
int Stress(int argc, char** argv);

}  // namespace veld::catalog_tool
