// What `vortiff --help` and `vortiff COMMAND --help` print.
#pragma once
#include <cstddef>
#include <string>

struct HelpEntry {
    const char* Command;  // "" for the overview
    const char* Text;
};

// Every help text, the overview first (the man page is made from them).
const HelpEntry* HelpEntries(size_t* count);

// The help of command ("" for the overview); false when there is none.
bool HasHelp(const std::string& command);

// Prints the help on stdout and returns exit code 0.
int PrintHelp(const std::string& command);
