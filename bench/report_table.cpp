/*
 * Turns the timed rows into Markdown tables and medians on standard output. Paces and ratios are
 * worked out here from the seconds, and a missing measurement travels as a negative number until
 * Figure prints it as a dash. PrintTableHeader and then PrintRow for each case give the main
 * table, while PrintGroupMedians and PrintDeflatePeers work on the collected rows.
 */
#include "report_table.h"

#include <algorithm>
#include <cstdio>

#include "ab_timer.h"

namespace {

// In units of 1,000,000 bytes: 24,000,000 bytes in 0.012 seconds are 2000 MB/s. A time of zero
// counts as missing too, which avoids dividing by it.
double MBps(size_t bytes, double seconds) { return seconds > 0 ? bytes / 1e6 / seconds : -1; }

std::string Figure(double value, const char* format) {
    if (value < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Paces compare as the inverse of the times, on the same bitmap bytes.
double TimeRatio(double seconds, double vortiffSeconds) {
    // The other side's time goes on top, so a figure above 1 means Vortiff was faster: 0.030
    // seconds against Vortiff's 0.020 give 1.5.
    return seconds > 0 && vortiffSeconds > 0 ? seconds / vortiffSeconds : -1;
}

struct GroupInfo {
    SummaryGroup Group;
    const char* Name;
    const char* Floor;  // the floor's name in the summary
};

// PrintGroupMedians walks this table in its order, so a SummaryGroup without an entry here would
// be missing from the summary.
const GroupInfo Groups[] = {
    {SummaryGroup::ReadNone, "reads, uncompressed", "read floor"},
    {SummaryGroup::ReadLzw, "reads, LZW", "read floor"},
    {SummaryGroup::ReadPackBits, "reads, PackBits", "read floor"},
    {SummaryGroup::ReadDeflate, "reads, Deflate", "read floor"},
    {SummaryGroup::ReadReduced, "reads, Reduction 4", "read floor"},
    {SummaryGroup::ReadWindow, "reads, window", "read floor"},
    {SummaryGroup::ReadBands, "reads, bands of 1 MiB", "read floor"},
    {SummaryGroup::StoreNone, "stores, uncompressed", "write floor"},
    {SummaryGroup::StoreLzw, "stores, LZW", "write floor"},
};

// Median of ratio over the group's rows; negative unless every row has one.
double GroupMedian(const std::vector<ResultRow>& rows, SummaryGroup group, double (*ratio)(const ResultRow&)) {
    std::vector<double> values;
    size_t cases = 0;
    for (const ResultRow& r : rows) {
        if (r.Group != group) continue;
        cases++;
        if (ratio(r) > 0) values.push_back(ratio(r));
    }
    // One row without a ratio withholds the group's figure: three cases with two ratios give -1,
    // because a median of the two would hide the case that has none.
    return cases > 0 && values.size() == cases ? Median(values) : -1;
}

}  // namespace

// The ratio functions share one signature so that GroupMedian can take them as its ratio argument.
double RatioToPeer(const ResultRow& r) { return TimeRatio(r.PeerSeconds, r.VortiffSeconds); }
double RatioToMemcpy(const ResultRow& r) { return TimeRatio(r.MemcpySeconds, r.VortiffSeconds); }
double RatioToFloor(const ResultRow& r) { return TimeRatio(r.FloorSeconds, r.VortiffSeconds); }
double RatioToSyncFloor(const ResultRow& r) { return TimeRatio(r.SyncFloorSeconds, r.VortiffSeconds); }
double RatioToLibdeflatePeer(const ResultRow& r) { return TimeRatio(r.PeerLibdeflateSeconds, r.VortiffSeconds); }

std::string Figure2(double value) { return Figure(value, "%.2f"); }

void PrintTableHeader() {
    // Eleven columns in the order PrintRow fills them; a new column needs a cell in the rule line
    // below and a field in PrintRow as well.
    std::printf("| case | bitmap MB | Vortiff MB/s | libtiff MB/s | ratio | memcpy MB/s | Vortiff/memcpy "
                "| floor MB/s | Vortiff/floor | Vortiff/synced floor | note |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|\n");
}

void PrintRow(const ResultRow& r) {
    // The strings from Figure and Figure2 are temporaries that live until printf has returned, so
    // their c_str() pointers hold for the call.
    std::printf("| %s | %.1f | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", r.Name.c_str(), r.BitmapBytes / 1e6,
                Figure(MBps(r.BitmapBytes, r.VortiffSeconds), "%.0f").c_str(),
                Figure(MBps(r.BitmapBytes, r.PeerSeconds), "%.0f").c_str(), Figure2(RatioToPeer(r)).c_str(),
                Figure(MBps(r.BitmapBytes, r.MemcpySeconds), "%.0f").c_str(), Figure2(RatioToMemcpy(r)).c_str(),
                Figure(MBps(r.BitmapBytes, r.FloorSeconds), "%.0f").c_str(), Figure2(RatioToFloor(r)).c_str(),
                Figure2(RatioToSyncFloor(r)).c_str(), r.Note.c_str());
    // Brings each row out as soon as its case is done, also when the output goes to a file or a
    // pipe.
    std::fflush(stdout);
}

void PrintGroupMedians(const std::vector<ResultRow>& rows) {
    std::printf("\nMedians by group of Vortiff's pace against libtiff, memcpy and the case's floor:\n");
    for (const GroupInfo& g : Groups) {
        size_t cases = std::count_if(rows.begin(), rows.end(), [&](const ResultRow& r) { return r.Group == g.Group; });
        // A group with no cases in this run gets no line, rather than a line of dashes.
        if (cases == 0) continue;
        // Stores also against the floor of a safe save (reads have none).
        double synced = GroupMedian(rows, g.Group, RatioToSyncFloor);
        // Reads keep the default -1 in SyncFloorSeconds, so their median is negative and the
        // phrase is dropped.
        std::string syncedText = synced < 0 ? std::string() : "; of the synced floor " + Figure2(synced);
        std::printf("  %-24s %2zu cases  ratio %s; of memcpy %s; of the %s %s%s\n", g.Name, cases,
                    Figure2(GroupMedian(rows, g.Group, RatioToPeer)).c_str(),
                    Figure2(GroupMedian(rows, g.Group, RatioToMemcpy)).c_str(), g.Floor,
                    Figure2(GroupMedian(rows, g.Group, RatioToFloor)).c_str(), syncedText.c_str());
    }
}

void PrintDeflatePeers(const std::vector<ResultRow>& rows) {
    // These point into rows, which must stay unchanged while they are in use.
    std::vector<const ResultRow*> deflate;
    for (const ResultRow& r : rows)
        if (r.Group == SummaryGroup::ReadDeflate) deflate.push_back(&r);
    if (deflate.empty()) return;
    std::printf("\nDeflate reads against libtiff inflating with zlib (the yardstick, and the peer of the table\n"
                "above) and with libdeflate (Debian's libtiff default for whole strips), MB/s of bitmap bytes.\n"
                "Predictor 2 rows: libtiff undoes the differencing, Vortiff delivers it with Predictor 2.\n\n");
    std::printf("| case | Vortiff MB/s | libtiff+zlib MB/s | ratio | libtiff+libdeflate MB/s | ratio |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    std::vector<double> zlib, libdeflate;
    for (const ResultRow* r : deflate) {
        std::printf("| %s | %s | %s | %s | %s | %s |\n", r->Name.c_str(),
                    Figure(MBps(r->BitmapBytes, r->VortiffSeconds), "%.0f").c_str(),
                    Figure(MBps(r->BitmapBytes, r->PeerSeconds), "%.0f").c_str(), Figure2(RatioToPeer(*r)).c_str(),
                    Figure(MBps(r->BitmapBytes, r->PeerLibdeflateSeconds), "%.0f").c_str(),
                    Figure2(RatioToLibdeflatePeer(*r)).c_str());
        // Unlike in GroupMedian, a row without a ratio is simply left out; the case count printed
        // at the end shows how many went in.
        if (RatioToPeer(*r) > 0) zlib.push_back(RatioToPeer(*r));
        if (RatioToLibdeflatePeer(*r) > 0) libdeflate.push_back(RatioToLibdeflatePeer(*r));
    }
    // The lowest ratio is the case where Vortiff does worst against that peer. An empty list gives
    // -1 and so a dash, as min_element would have nothing to point at.
    auto lowest = [](const std::vector<double>& v) { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); };
    std::printf("\n  against libtiff+zlib:       median %s, lowest %s (%zu cases)\n", Figure2(Median(zlib)).c_str(),
                Figure2(lowest(zlib)).c_str(), zlib.size());
    std::printf("  against libtiff+libdeflate: median %s, lowest %s (%zu cases)\n", Figure2(Median(libdeflate)).c_str(),
                Figure2(lowest(libdeflate)).c_str(), libdeflate.size());
}
