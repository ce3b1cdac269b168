#include "progress_bar.h"

#include <cstdio>

#include "interrupt.h"

namespace {

const int kBarWidth = 30;

struct ProgressState {
    bool Enabled = false;
    bool Drawn = false;
    std::string Label;
    double Base = 0.0;
    double Share = 1.0;
    int LastPercent = -1;
};

ProgressState gProgress;

void DrawBar(int percent) {
    const int filled = percent * kBarWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), '-');
    std::fprintf(stderr, "\r%s [%s] %3d%%", gProgress.Label.c_str(), bar.c_str(), percent);
    std::fflush(stderr);
    gProgress.Drawn = true;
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
        const std::string blank(gProgress.Label.size() + kBarWidth + 8, ' ');
        std::fprintf(stderr, "\r%s\r", blank.c_str());
        std::fflush(stderr);
    }
    gProgress.Drawn = false;
    gProgress.LastPercent = -1;
}
