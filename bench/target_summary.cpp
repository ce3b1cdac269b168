#include "target_summary.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "ab_timer.h"

namespace {

// One measure over the rows it covers.
struct Spread {
    size_t Cases = 0;
    std::vector<double> Figures;
    double Lowest = -1;
    const ResultRow* LowestRow = nullptr;
    bool Complete() const { return Cases > 0 && Figures.size() == Cases; }
    double MedianFigure() const { return Complete() ? Median(Figures) : -1; }
};

using RatioOf = double (*)(const ResultRow&);

Spread SpreadOf(const std::vector<ResultRow>& rows, bool all, SummaryGroup group, RatioOf ratio) {
    Spread s;
    for (const ResultRow& r : rows) {
        if (!all && r.Group != group) continue;
        s.Cases++;
        double v = ratio(r);
        if (v < 0) continue;
        s.Figures.push_back(v);
        if (s.LowestRow == nullptr || v < s.Lowest) {
            s.Lowest = v;
            s.LowestRow = &r;
        }
    }
    return s;
}

const char* Verdict(const Spread& s, bool met) {
    if (s.Cases == 0) return "not measured (no such case in this run)";
    if (!s.Complete()) return "no verdict (a case has no figure)";
    return met ? "met" : "MISSED";
}

void PrintLine(const char* target, const std::string& figures, const char* verdict) {
    std::printf("  %-66s %s\n      %s\n", target, verdict, figures.c_str());
}

std::string LowestText(const Spread& s) {
    if (s.LowestRow == nullptr) return "no figure";
    return "lowest " + Figure2(s.Lowest) + " (" + s.LowestRow->Name + ")";
}

// Median and lowest case against both bounds; returns whether both hold.
bool MedianAndLowest(const char* target, const Spread& s, double median, double lowest) {
    bool met = s.Complete() && s.MedianFigure() >= median && s.Lowest >= lowest;
    PrintLine(target, "median " + Figure2(s.MedianFigure()) + ", " + LowestText(s), Verdict(s, met));
    return met;
}

bool EveryCase(const char* target, const Spread& s, double bound) {
    bool met = s.Complete() && s.Lowest >= bound;
    PrintLine(target, LowestText(s) + ", median " + Figure2(s.MedianFigure()), Verdict(s, met));
    return met;
}

bool NoCaseBelowOne(const std::vector<ResultRow>& rows) {
    Spread s = SpreadOf(rows, true, SummaryGroup::ReadNone, RatioToPeer);
    size_t below = std::count_if(s.Figures.begin(), s.Figures.end(), [](double v) { return v < 1.0; });
    bool met = s.Complete() && below == 0;
    PrintLine("1. no case below 1.0 against libtiff",
              std::to_string(below) + " of " + std::to_string(s.Cases) + " cases below, " + LowestText(s),
              Verdict(s, met));
    return met;
}

void PrintCasesBelowOne(const std::vector<ResultRow>& rows) {
    std::vector<const ResultRow*> below;
    for (const ResultRow& r : rows) {
        if (RatioToPeer(r) >= 0 && RatioToPeer(r) < 1.0) below.push_back(&r);
    }
    if (below.empty()) return;
    std::sort(below.begin(), below.end(),
              [](const ResultRow* a, const ResultRow* b) { return RatioToPeer(*a) < RatioToPeer(*b); });
    std::printf("\nCases below 1.0 against libtiff, slowest first:\n");
    for (const ResultRow* r : below) std::printf("  %.3f  %s\n", RatioToPeer(*r), r->Name.c_str());
}

}  // namespace

const char* BuildArchitecture() {
#if defined(__i386__)
    return "32-bit x86";
#elif defined(__x86_64__)
    return "64-bit x86-64";
#else
    return sizeof(void*) == 4 ? "32-bit" : "64-bit";
#endif
}

void PrintTargets(const std::vector<ResultRow>& rows) {
    std::printf("\nTargets, judged on this run's %zu cases (%s build; ratios of medians, higher is faster):\n",
                rows.size(), BuildArchitecture());
    bool first = NoCaseBelowOne(rows);
    bool second = MedianAndLowest("2. LZW reads: median >= 2.0, every case >= 1.5",
                                  SpreadOf(rows, false, SummaryGroup::ReadLzw, RatioToPeer), 2.0, 1.5);
    MedianAndLowest("Deflate reads: median >= 2.0, every case >= 1.5",
                    SpreadOf(rows, false, SummaryGroup::ReadDeflate, RatioToPeer), 2.0, 1.5);
    bool third = MedianAndLowest("3. LZW stores: median >= 2.0, every case >= 1.3",
                                 SpreadOf(rows, false, SummaryGroup::StoreLzw, RatioToPeer), 2.0, 1.3);
    EveryCase("4. uncompressed stores: every case >= 0.6 of the write floor",
              SpreadOf(rows, false, SummaryGroup::StoreNone, RatioToFloor), 0.6);
    // Judged on the plain floor; beside it the pace of a safe save's least work.
    Spread synced = SpreadOf(rows, false, SummaryGroup::StoreNone, RatioToSyncFloor);
    if (synced.Complete()) {
        std::printf("      against the synced floor (the same writes, fsync, rename): %s, median %s\n",
                    LowestText(synced).c_str(), Figure2(synced.MedianFigure()).c_str());
    }
    EveryCase("5. uncompressed reads: every case >= 0.9 of the read floor",
              SpreadOf(rows, false, SummaryGroup::ReadNone, RatioToFloor), 0.9);
    EveryCase("6. reduced reads: every case >= 2.0 against libtiff",
              SpreadOf(rows, false, SummaryGroup::ReadReduced, RatioToPeer), 2.0);
    const char* seventh = "7. the 32-bit x86 build: targets 1 to 3 hold there too";
    if (sizeof(void*) == 4) {
        PrintLine(seventh, "this run is the 32-bit build: targets 1 to 3 above", first && second && third ? "met" : "MISSED");
    } else {
        PrintLine(seventh, "this run is a 64-bit build; bench/run_bench32.sh runs the 32-bit one",
                  "not measured in this run");
    }
    PrintCasesBelowOne(rows);
}
