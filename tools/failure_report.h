// How the tool reports failures on stderr, and its exit codes.
#pragma once
#include <cstdint>
#include <string>

#include "status_names.h"

enum ExitCode {
    ExitOk = 0,
    ExitFailure = 1,       // a library status or a file the tool cannot use
    ExitUsage = 2,         // the command line is wrong
    ExitInterrupted = 130  // Ctrl-C, as shells report a SIGINT
};

// A store that failed: "vortiff: FILE: StatusName (N): meaning", with the
// system's reason when the file could not be created. Returns
// ExitInterrupted for a cancelled call (after Ctrl-C), else ExitFailure.
int ReportStatus(const std::string& file, uint32_t status);

// A read that failed: what is wrong with the path itself when something is
// (missing, a directory, empty), else what the file's own tags show that the
// library does not read, else the status's meaning for a read.
int ReportInputStatus(const std::string& file, uint32_t status);

// "vortiff: FILE: interrupted; no partial output was kept"; returns ExitInterrupted.
int ReportInterrupted(const std::string& file);

// "" or what makes path unusable as an input file: missing, a directory, empty.
std::string DescribePathProblem(const std::string& path);

// "vortiff: FILE: why"; returns ExitFailure.
int ReportFailure(const std::string& file, const std::string& why);

// "vortiff COMMAND: why" and where to find help; returns ExitUsage.
int ReportUsage(const std::string& command, const std::string& why);

// A one-line text for status, e.g. "StatusOpenFailed (10): the file could not be opened".
std::string StatusLine(uint32_t status, StatusContext context = ForRead);

// Why the library's read of path failed, in the user's terms: the refusals
// that its tags explain, else the status's meaning.
std::string ReadFailureReason(const std::string& path, uint32_t status);
