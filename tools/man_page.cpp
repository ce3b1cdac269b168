#include "man_page.h"

#include <cstdio>
#include <string>

#include "failure_report.h"
#include "help_text.h"

namespace {

// One line of help as troff text: backslashes and dashes escaped, and a
// leading dot or quote kept from being read as a request.
std::string TroffLine(const std::string& line) {
    std::string out = line.empty() || (line[0] != '.' && line[0] != '\'') ? "" : "\\&";
    for (char c : line) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// A help text as it prints, line for line, in a no-fill block.
void PrintBlock(const char* text) {
    std::fputs(".nf\n", stdout);
    std::string line;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '\n') {
            line += *p;
            continue;
        }
        std::printf("%s\n", TroffLine(line).c_str());
        line.clear();
    }
    if (!line.empty()) std::printf("%s\n", TroffLine(line).c_str());
    std::fputs(".fi\n", stdout);
}

// "vortiff read IN.tif OUT.bmp [OPTIONS]": a help text's usage line.
std::string UsageOf(const char* text) {
    std::string line;
    for (const char* p = text; *p != '\0' && *p != '\n'; ++p) line += *p;
    const std::string prefix = "Usage: ";
    return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
}

const char kExitStatus[] =
    "0    success\n"
    "1    the library reported a status, or a file could not be used; the\n"
    "     message names the file, and the status by name and number with\n"
    "     what it means\n"
    "2    a usage error: an unknown option, a missing file name, an output\n"
    "     name without .bmp\n"
    "130  interrupted by Ctrl-C; no partly written output is kept\n";

const char kExamples[] =
    "vortiff info scan.tif\n"
    "vortiff info --json *.tif\n"
    "vortiff read scan.tif scan.bmp\n"
    "vortiff read scan.tif - | display -\n"
    "vortiff read huge.tif part.bmp --window 0,0,1023,767\n"
    "vortiff read huge.tif small.bmp --reduce 8\n"
    "vortiff store scan.bmp scan.tif --lzw\n"
    "vortiff demo\n";

}  // namespace

int PrintManPage(const char* version) {
    size_t count = 0;
    const HelpEntry* entries = HelpEntries(&count);
    std::printf(".TH VORTIFF 1 \"\" \"vortiff %s\" \"User Commands\"\n", version);
    std::fputs(".SH NAME\nvortiff \\- converts TIFF files to BMP files and back with the Vortiff library\n", stdout);
    std::fputs(".SH SYNOPSIS\n.nf\n", stdout);
    for (size_t i = 1; i < count; ++i) std::printf("%s\n", TroffLine(UsageOf(entries[i].Text)).c_str());
    std::fputs("vortiff \\-\\-help | \\-\\-version\n.fi\n", stdout);
    std::fputs(".SH DESCRIPTION\n", stdout);
    // Every help text whole, so that the page holds all that --help says.
    PrintBlock(entries[0].Text);
    std::fputs(".SH COMMANDS\n", stdout);
    for (size_t i = 1; i < count; ++i) {
        std::printf(".SS %s\n", entries[i].Command);
        PrintBlock(entries[i].Text);
    }
    std::fputs(".SH EXIT STATUS\n", stdout);
    PrintBlock(kExitStatus);
    std::fputs(".SH EXAMPLES\n", stdout);
    PrintBlock(kExamples);
    return ExitOk;
}
