// How the tool reports failures on stderr, and its exit codes.
#pragma once
#include <cstdint>
#include <string>

enum ExitCode {
    ExitOk = 0,
    ExitFailure = 1,       // a library status or a file the tool cannot use
    ExitUsage = 2,         // the command line is wrong
    ExitInterrupted = 130  // Ctrl-C, as shells report a SIGINT
};

// "vortiff: FILE: StatusName (N): meaning". Returns ExitInterrupted for a
// cancelled call (after Ctrl-C), else ExitFailure.
int ReportStatus(const std::string& file, uint32_t status);

// The same for a file being read, adding what is wrong with the path itself
// when something is (missing, a directory, empty).
int ReportInputStatus(const std::string& file, uint32_t status);

// "" or what makes path unusable as an input file: missing, a directory, empty.
std::string DescribePathProblem(const std::string& path);

// "vortiff: FILE: why"; returns ExitFailure.
int ReportFailure(const std::string& file, const std::string& why);

// "vortiff COMMAND: why" and where to find help; returns ExitUsage.
int ReportUsage(const std::string& command, const std::string& why);

// A one-line text for status, e.g. "StatusOpenFailed (10): the file could not be opened".
std::string StatusLine(uint32_t status);
