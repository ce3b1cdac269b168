// What `vortiff --help` and `vortiff COMMAND --help` print.
#pragma once
#include <string>

// The help of command ("" for the overview); false when there is none.
bool HasHelp(const std::string& command);

// Prints the help on stdout and returns exit code 0.
int PrintHelp(const std::string& command);
