#include "failure_report.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "progress_bar.h"
#include "status_names.h"
#include "vortiff.h"

std::string StatusLine(uint32_t status) {
    const StatusText text = DescribeStatus(status);
    return std::string(text.Name) + " (" + std::to_string(status) + "): " + text.Meaning;
}

namespace {

int ReportWithHint(const std::string& file, uint32_t status, const std::string& hint) {
    EndProgress();
    if (status == StatusCancelled) {
        std::fprintf(stderr, "vortiff: %s: interrupted, %s; no partial output was kept\n", file.c_str(),
                     StatusLine(status).c_str());
        return ExitInterrupted;
    }
    const std::string extra = hint.empty() ? "" : " (" + hint + ")";
    std::fprintf(stderr, "vortiff: %s: %s%s\n", file.c_str(), StatusLine(status).c_str(), extra.c_str());
    return ExitFailure;
}

}  // namespace

int ReportStatus(const std::string& file, uint32_t status) { return ReportWithHint(file, status, ""); }

int ReportInputStatus(const std::string& file, uint32_t status) {
    return ReportWithHint(file, status, DescribePathProblem(file));
}

int ReportFailure(const std::string& file, const std::string& why) {
    EndProgress();
    std::fprintf(stderr, "vortiff: %s: %s\n", file.c_str(), why.c_str());
    return ExitFailure;
}

int ReportUsage(const std::string& command, const std::string& why) {
    const std::string who = command.empty() ? "vortiff" : "vortiff " + command;
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", who.c_str(), why.c_str(), who.c_str());
    return ExitUsage;
}

std::string DescribePathProblem(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) return "no such file";
    if (fs::is_directory(status)) return "it is a directory, not a file";
    const uintmax_t size = fs::file_size(path, error);
    if (!error && size == 0) return "the file is empty";
    return "";
}
