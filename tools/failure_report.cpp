#include "failure_report.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "progress_bar.h"
#include "tiff_tags.h"
#include "vortiff.h"

std::string StatusLine(uint32_t status, StatusContext context) {
    const StatusText text = DescribeStatus(status, context);
    return std::string(text.Name) + " (" + std::to_string(status) + "): " + text.Meaning;
}

namespace {

std::string StatusTag(uint32_t status) {
    return std::string(DescribeStatus(status).Name) + " (" + std::to_string(status) + ")";
}

// Why the system will not create path. The library reports only that it
// could not; the tool asks the system the same question itself. Appending
// changes nothing in a file that exists, and a file made here is removed.
std::string CreateFailureReason(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::exists(parent, error)) return "the folder " + parent.string() + " does not exist";
    if (fs::is_directory(path, error)) return "it is a directory";
    const bool existed = fs::exists(path, error);
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "ab");
    const int why = errno;
    if (file != nullptr) {
        std::fclose(file);
        if (!existed) std::remove(path.c_str());
        return "";
    }
    return why != 0 ? std::strerror(why) : "";
}

}  // namespace

int ReportInterrupted(const std::string& file) {
    EndProgress();
    std::fprintf(stderr, "vortiff: %s: interrupted; no partial output was kept\n", file.c_str());
    return ExitInterrupted;
}

int ReportStatus(const std::string& file, uint32_t status) {
    if (status == StatusCancelled) return ReportInterrupted(file);
    EndProgress();
    std::string line = StatusLine(status, ForStore);
    if (status == StatusOpenFailed) {
        const std::string why = CreateFailureReason(file);
        if (!why.empty()) line += ": " + why;
    }
    std::fprintf(stderr, "vortiff: %s: %s\n", file.c_str(), line.c_str());
    return ExitFailure;
}

std::string ReadFailureReason(const std::string& path, uint32_t status) {
    const std::string problem = DescribePathProblem(path);
    if (!problem.empty()) return StatusLine(status) + " (" + problem + ")";
    if (status == StatusOpenFailed) {
        errno = 0;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        const int why = errno;
        if (file != nullptr) std::fclose(file);
        return StatusLine(status) + (file == nullptr && why != 0 ? std::string(": ") + std::strerror(why) : "");
    }
    const TiffTags tags = ReadTiffTags(path);
    const std::vector<std::string> refusals = ExplainRefusal(tags, status);
    if (refusals.empty() && status == StatusMalformed && tags.DirectoryRead) {
        // It is a TIFF file: the header and directory were there.
        return StatusTag(status) + ": a value the image needs is missing or invalid";
    }
    if (refusals.empty()) return StatusLine(status);
    // One sentence per refusal: each may hold a semicolon of its own.
    std::string out;
    for (std::string refusal : refusals) {
        if (!out.empty()) {
            refusal[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(refusal[0])));
            out += ". ";
        }
        out += refusal;
    }
    return out + " [" + StatusTag(status) + "]";
}

int ReportInputStatus(const std::string& file, uint32_t status) {
    if (status == StatusCancelled) return ReportInterrupted(file);
    EndProgress();
    std::fprintf(stderr, "vortiff: %s: %s\n", file.c_str(), ReadFailureReason(file, status).c_str());
    return ExitFailure;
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
