// Activation without registration: the server module that belongs to this program (installed
// beside it, or built with it), and a registry of this process only in which that module is
// registered when the user's registry does not know the class.
#pragma once

#include <string>

namespace veld::j2cb {

// The module that belongs to this program: <program folder>/<relative install path> when it
// exists, else the build's module when the program runs from its build folder, else the
// installed path (which does not exist, so that messages say where it was looked for).
std::string DefaultModule();

// Points this process's registry (VELD_REGISTRY) at a fresh file in a temporary folder, removed
// when the program ends, and registers module there. False with *why when that fails.
bool UsePrivateRegistry(const std::string& module, std::string* why);

}  // namespace veld::j2cb
