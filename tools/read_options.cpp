#include "read_options.h"

#include "command_line.h"

namespace {

const std::vector<OptionRule> kReadOptions = {
    {"--reduce", true}, {"--window", true}, {"--max-memory", true}, {"--raw", false}, {"--quiet", false},
    {"--force-bmp", false}};

}  // namespace

std::string CheckOutputName(const ReadRequest& request) {
    if (request.ToStdout || request.ForceBmp || HasBmpSuffix(request.Out)) return "";
    return "the output is a BMP file, but \"" + request.Out +
           "\" does not end in .bmp (name it so, write \"-\" for standard output, or give --force-bmp)";
}

bool HasBmpSuffix(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".bmp";
}

std::string ParseReadRequest(const std::vector<std::string>& args, ReadRequest* request, bool* help) {
    ParsedArguments parsed;
    std::string error = ParseArguments(args, kReadOptions, &parsed);
    *help = parsed.Help;
    if (!error.empty() || parsed.Help) return error;
    if (parsed.Files.size() != 2) return "needs IN.tif and OUT.bmp";
    request->In = parsed.Files[0];
    request->Out = parsed.Files[1];
    request->Raw = HasOption(parsed, "--raw");
    request->Quiet = HasOption(parsed, "--quiet");
    request->ToStdout = request->Out == "-";
    request->ForceBmp = HasOption(parsed, "--force-bmp");
    if (HasOption(parsed, "--reduce")) {
        int64_t reduction = 1;
        // Any factor the interface can pass; the library judges its range.
        error = ParseNumber("--reduce", parsed.Values["--reduce"], 1, INT32_MAX, &reduction);
        if (!error.empty()) return error;
        request->Reduction = static_cast<int32_t>(reduction);
    }
    if (HasOption(parsed, "--window")) {
        if (request->Reduction != 1) return "--window cannot be combined with --reduce";
        request->HasWindow = true;
        error = ParseWindow(parsed.Values["--window"], request->Window);
        if (!error.empty()) return error;
    }
    if (HasOption(parsed, "--max-memory")) {
        error = ParseByteCount("--max-memory", parsed.Values["--max-memory"], &request->MaxMemory);
        if (!error.empty()) return error;
    }
    return "";
}
