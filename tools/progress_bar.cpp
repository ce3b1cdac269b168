#include "progress_bar.h"

#include <cstdio>

#include "host_os.h"
#include "interrupt.h"

namespace {

const size_t kBarWidth = 30;
const size_t kNarrowestBar = 10;
const size_t kShortestLabel = 12;  // below this the label is left out
const size_t kFrame = 8;           // " [" "] " and "100%"

struct ProgressState {
    bool Enabled = false;
    bool Drawn = false;
    std::string Label;
    double Base = 0.0;
    double Share = 1.0;
    int LastPercent = -1;
    size_t DrawnColumns = 0;  // width of the line on screen now
};

ProgressState gProgress;

// Columns that text takes: one per character, UTF-8 continuation bytes aside.
size_t Columns(const std::string& text) {
    size_t columns = 0;
    for (char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

// The first `columns` characters of text.
std::string Head(const std::string& text, size_t columns) {
    size_t at = 0;
    for (size_t seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == columns) break;
    }
    return text.substr(0, at);
}

// The last `columns` characters of text.
std::string Tail(const std::string& text, size_t columns) {
    size_t at = text.size();
    for (size_t seen = 0; at > 0 && seen < columns;) {
        --at;
        seen += (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
    }
    return text.substr(at);
}

// label in at most `columns` columns: its first word ("reading ") kept and
// the name after it shortened in the middle ("reading pho...2024.tif").
std::string FitLabel(const std::string& label, size_t columns) {
    if (Columns(label) <= columns) return label;
    const size_t space = label.find(' ');
    const std::string verb = space == std::string::npos || space + 1 + 6 > columns ? "" : label.substr(0, space + 1);
    const std::string name = label.substr(verb.size());
    const size_t kept = columns - Columns(verb) - 3;
    return verb + Head(name, kept - kept / 2) + "..." + Tail(name, kept / 2);
}

// One line that fits in `columns` (the last column stays free: writing
// there makes some terminals wrap): label, bar and percentage, the bar
// narrowed first, then the label shortened, then left out.
std::string BarLine(int percent, size_t columns) {
    const size_t room = columns > 1 ? columns - 1 : 0;
    char number[8];
    std::snprintf(number, sizeof number, "%3d%%", percent);
    const size_t label = Columns(gProgress.Label);
    size_t bar = kBarWidth;
    if (label + bar + kFrame > room) {
        bar = room > label + kFrame ? room - label - kFrame : 0;
        if (bar < kNarrowestBar) bar = room >= kNarrowestBar + kFrame + kShortestLabel ? kNarrowestBar : 0;
    }
    std::string text;
    if (bar > 0) {
        const size_t labelRoom = room - bar - kFrame;
        const size_t filled = static_cast<size_t>(percent) * bar / 100;
        text = FitLabel(gProgress.Label, labelRoom) + " [" + std::string(filled, '#') + std::string(bar - filled, '-') +
               "] " + number;
    } else {
        // Too narrow for a bar: the percentage alone.
        text = room >= 4 ? number : "";
    }
    return text;
}

void DrawBar(int percent) {
    const size_t columns = static_cast<size_t>(StderrColumns());
    std::string line = BarLine(percent, columns);
    const size_t width = Columns(line);
    // Spaces over what is left of a longer line drawn before.
    if (gProgress.DrawnColumns > width) line.append(gProgress.DrawnColumns - width, ' ');
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    gProgress.Drawn = true;
    gProgress.DrawnColumns = width;
}

}  // namespace

void StartProgress(const std::string& label, bool enabled) {
    gProgress = ProgressState();
    gProgress.Enabled = enabled;
    gProgress.Label = label;
}

void SetProgressShare(double base, double share) {
    gProgress.Base = base;
    gProgress.Share = share;
}

uint8_t VORTIFF_CALL ReportProgress(float fraction) {
    if (InterruptRequested()) return 0;
    if (!gProgress.Enabled) return 1;
    double whole = gProgress.Base + gProgress.Share * static_cast<double>(fraction);
    if (whole < 0.0) whole = 0.0;
    if (whole > 1.0) whole = 1.0;
    const int percent = static_cast<int>(whole * 100.0);
    // Redraw only when the number changes: one write per row would slow the
    // read of a large image down to the terminal's speed.
    if (percent != gProgress.LastPercent) {
        gProgress.LastPercent = percent;
        DrawBar(percent);
    }
    return 1;
}

void EndProgress() {
    if (gProgress.Drawn) {
        const std::string blank(gProgress.DrawnColumns, ' ');
        std::fprintf(stderr, "\r%s\r", blank.c_str());
        std::fflush(stderr);
    }
    gProgress.Drawn = false;
    gProgress.LastPercent = -1;
    gProgress.DrawnColumns = 0;
}
