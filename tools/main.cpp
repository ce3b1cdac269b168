// vortiff: TIFF to BMP and back from the command line, through the library's
// public interface only.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "failure_report.h"
#include "help_text.h"
#include "man_page.h"

#ifndef VORTIFF_VERSION
// Used only when the build sets no version; --version and the man page both print it.
#define VORTIFF_VERSION "unknown"
#endif

namespace {

struct CommandEntry {
    const char* Name;
    int (*Run)(const std::vector<std::string>& args);
};

const CommandEntry kCommands[] = {{"info", RunInfo}, {"read", RunRead}, {"store", RunStore}, {"demo", RunDemo}};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return ReportUsage("", "no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        // Only the word help takes a topic: "help read" passes on "read", while --help and -h
        // ignore what follows them.
        return PrintHelp(argc > 2 && command == "help" ? argv[2] : "");
    }
    if (command == "--version") {
        std::printf("vortiff %s\n", VORTIFF_VERSION);
        return ExitOk;
    }
    if (command == "--man-page") return PrintManPage(VORTIFF_VERSION);
    // argc is at least 2 here, so argv + 2 is at most argv + argc, and a command without arguments
    // gets an empty vector.
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const CommandEntry& entry : kCommands) {
        if (command == entry.Name) return entry.Run(args);
    }
    return ReportUsage("", "unknown command \"" + command + "\"");
}
