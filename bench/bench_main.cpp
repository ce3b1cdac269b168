// vortiff_bench: the library against libtiff on the same images, side by
// side in one process. Each case first checks that both sides deliver the
// same bytes, then times them alternately and reports medians in MB/s
// (10^6 bitmap bytes per second), beside memcpy of the same bytes and the
// floor of the case's file through plain system calls, and judges the
// performance targets.
#include <chrono>
#include <cstdio>

#include "bench_cases.h"
#include "bench_options.h"
#include "call_overhead.h"
#include "large_image_report.h"
#include "large_store_report.h"
#include "machine_info.h"
#include "peak_memory_report.h"
#include "report_table.h"
#include "runners.h"
#include "scratch_folder.h"
#include "target_summary.h"
#include "workers_report.h"

namespace {

void ListCases(const CasePlan& plan) {
    for (const ReadCase& c : plan.Reads) std::printf("%s\n", c.Name.c_str());
    for (const StoreCase& c : plan.Stores) std::printf("%s\n", c.Name.c_str());
}

bool WriteInputs(const CasePlan& plan) {
    auto start = std::chrono::steady_clock::now();
    if (!WritePeerFiles(plan.Files)) return false;
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    std::printf("Inputs:   %zu files written by libtiff in %.1f s\n\n", plan.Files.size(), spent.count());
    return true;
}

void RunCases(const CasePlan& plan, const std::string& folder, const BenchOptions& options) {
    std::vector<ResultRow> rows;
    PrintTableHeader();
    for (const ReadCase& c : plan.Reads) {
        rows.push_back(RunReadCase(c, plan.Files[c.File], options));
        PrintRow(rows.back());
    }
    for (const StoreCase& c : plan.Stores) {
        rows.push_back(RunStoreCase(c, folder, options));
        PrintRow(rows.back());
    }
    if (options.Run != Sides::Both) return;
    PrintGroupMedians(rows);
    PrintTargets(rows);
}

}  // namespace

int main(int argc, char** argv) {
    BenchOptions options;
    if (!ParseOptions(argc, argv, &options)) return 2;
    CatchPeerMessages();
    std::string folder = MakeScratchFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    if (options.CallsOnly) {
        std::printf("%s", MachineReport(folder).c_str());
        ReportCallOverhead(folder);
        RemoveScratchFolder(folder);
        return 0;
    }
    if (options.WorkersOnly) {
        std::printf("%s", MachineReport(folder).c_str());
        ReportStripWorkers(folder, options.Reps, options.Only);
        RemoveScratchFolder(folder);
        return 0;
    }
    if (options.LargeOnly) {
        ReportLargeBandRead(folder);
        ReportBandCosts(folder);
        ReportLargeStore(folder);
        ReportTileBandCosts(folder);
        RemoveScratchFolder(folder);
        return 0;
    }
    CasePlan plan = options.MemoryOnly ? CasePlan{} : PlanCases(options, folder);
    if (options.List) {
        ListCases(plan);
        RemoveScratchFolder(folder);
        return 0;
    }
    auto start = std::chrono::steady_clock::now();
    std::printf("%s", MachineReport(folder).c_str());
    if (!WriteInputs(plan)) {
        RemoveScratchFolder(folder);
        return 1;
    }
    if (!options.MemoryOnly) RunCases(plan, folder, options);
    bool fullRun = !options.Quick && options.Only.empty() && options.Run == Sides::Both;
    if (options.MemoryOnly || (options.Memory && fullRun))
        ReportPeakMemory(plan, folder, options.Scale);
    if (fullRun && !options.MemoryOnly) {
        ReportLargeBandRead(folder);
        ReportBandCosts(folder);
        ReportTileBandCosts(folder);
        ReportStripWorkers(folder, options.Reps, options.Only);
    }
    if (fullRun) ReportCallOverhead(folder);
    RemoveScratchFolder(folder);
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    std::printf("\nWhole run: %.0f s\n", spent.count());
    return 0;
}
