// Splits a command's arguments into file names, flags and valued options,
// checking them against the options that the command knows.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct OptionRule {
    const char* Name;  // with its dashes, e.g. "--reduce"
    bool TakesValue;
};

struct ParsedArguments {
    std::vector<std::string> Files;
    std::map<std::string, std::string> Values;  // valued options; a flag maps to ""
    bool Help = false;
};

// Returns "" or a usage error. "--name=value" and "--name value" both work;
// "--" ends the options.
std::string ParseArguments(const std::vector<std::string>& args, const std::vector<OptionRule>& known,
                           ParsedArguments* parsed);

bool HasOption(const ParsedArguments& parsed, const std::string& name);

// Whole decimal number in [low, high]; "" or a usage error naming the option.
std::string ParseNumber(const std::string& option, const std::string& text, int64_t low, int64_t high,
                        int64_t* value);

// A byte count with an optional K, M or G suffix (powers of 1024).
std::string ParseByteCount(const std::string& option, const std::string& text, int64_t* value);

// "X0,Y0,X1,Y1": the inclusive corners of a rectangle, each 0 to 2^32 - 1.
std::string ParseWindow(const std::string& text, uint32_t corners[4]);
