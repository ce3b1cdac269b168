// The tool's commands. Each takes the arguments after its name and returns
// the process exit code (see failure_report.h).
#pragma once
#include <string>
#include <vector>

int RunInfo(const std::vector<std::string>& args);
int RunRead(const std::vector<std::string>& args);
int RunStore(const std::vector<std::string>& args);
int RunDemo(const std::vector<std::string>& args);
