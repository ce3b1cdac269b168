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

}  // namespace

int PrintManPage(const char* version) {
    size_t count = 0;
    const HelpEntry* entries = HelpEntries(&count);
    std::printf(".TH VORTIFF 1 \"\" \"vortiff %s\" \"User Commands\"\n", version);
    std::fputs(".SH NAME\nvortiff \\- converts TIFF files to BMP files and back with the Vortiff library\n", stdout);
    std::fputs(".SH DESCRIPTION\n", stdout);
    PrintBlock(entries[0].Text);
    std::fputs(".SH COMMANDS\n", stdout);
    for (size_t i = 1; i < count; ++i) {
        std::printf(".SS %s\n", entries[i].Command);
        PrintBlock(entries[i].Text);
    }
    return ExitOk;
}
