// Just enough JSON writing for the tool's one-object-per-line output.
#pragma once
#include <string>

// text as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);
