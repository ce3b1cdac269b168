#include "report_table.h"

#include <cstdio>

#include "ab_timer.h"

namespace {

double MBps(size_t bytes, double seconds) { return seconds > 0 ? bytes / 1e6 / seconds : -1; }

std::string Figure(double value, const char* format) {
    if (value < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

double Ratio(double a, double b) { return a > 0 && b > 0 ? a / b : -1; }

struct GroupInfo {
    SummaryGroup Group;
    const char* Name;
    double Target;          // against libtiff; 0: no target
    double MemcpyShare;     // against memcpy; 0: no target
};

const GroupInfo Groups[] = {
    {SummaryGroup::ReadNone, "reads, uncompressed", 1.0, 0.5},
    {SummaryGroup::ReadLzw, "reads, LZW", 1.5, 0},
    {SummaryGroup::ReadPackBits, "reads, PackBits", 1.5, 0},
    {SummaryGroup::ReadReduced, "reads, Reduction 4", 0, 0},
    {SummaryGroup::ReadWindow, "reads, window", 0, 0},
    {SummaryGroup::ReadBands, "reads, bands of 1 MiB", 0, 0},
    {SummaryGroup::StoreNone, "stores, uncompressed", 1.0, 0},
    {SummaryGroup::StoreLzw, "stores, LZW", 1.2, 0},
};

const char* Verdict(double value, double target) {
    if (target <= 0) return "";
    if (value < 0) return "  (no figure)";
    return value >= target ? "  met" : "  MISSED";
}

}  // namespace

void PrintTableHeader() {
    std::printf("| case | bitmap MB | Vortiff MB/s | libtiff MB/s | ratio | memcpy MB/s | Vortiff/memcpy | note |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---|\n");
}

void PrintRow(const ResultRow& r) {
    double v = MBps(r.BitmapBytes, r.VortiffSeconds);
    double p = MBps(r.BitmapBytes, r.PeerSeconds);
    double m = MBps(r.BitmapBytes, r.MemcpySeconds);
    std::printf("| %s | %.1f | %s | %s | %s | %s | %s | %s |\n", r.Name.c_str(), r.BitmapBytes / 1e6,
                Figure(v, "%.0f").c_str(), Figure(p, "%.0f").c_str(), Figure(Ratio(v, p), "%.2f").c_str(),
                Figure(m, "%.0f").c_str(), Figure(Ratio(v, m), "%.2f").c_str(), r.Note.c_str());
    std::fflush(stdout);
}

void PrintSummary(const std::vector<ResultRow>& rows) {
    std::printf("\nMedians of the ratio Vortiff/libtiff by group (target in brackets):\n");
    for (const GroupInfo& g : Groups) {
        std::vector<double> ratios, shares;
        size_t cases = 0;
        for (const ResultRow& r : rows) {
            if (r.Group != g.Group) continue;
            cases++;
            double v = MBps(r.BitmapBytes, r.VortiffSeconds);
            double ratio = Ratio(v, MBps(r.BitmapBytes, r.PeerSeconds));
            double share = Ratio(v, MBps(r.BitmapBytes, r.MemcpySeconds));
            if (ratio > 0) ratios.push_back(ratio);
            if (share > 0) shares.push_back(share);
        }
        if (cases == 0) continue;
        double median = ratios.size() == cases ? Median(ratios) : -1;
        std::printf("  %-24s %2zu cases  ratio %s", g.Name, cases, Figure(median, "%.2f").c_str());
        if (g.Target > 0) std::printf(" (>= %.1f)%s", g.Target, Verdict(median, g.Target));
        if (g.MemcpyShare > 0) {
            double share = shares.size() == cases ? Median(shares) : -1;
            std::printf("; of memcpy %s (>= %.1f)%s", Figure(share, "%.2f").c_str(), g.MemcpyShare,
                        Verdict(share, g.MemcpyShare));
        }
        std::printf("\n");
    }
}
