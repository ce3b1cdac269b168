// The result table (Markdown, so it can go into a document as it stands)
// and the summary against the targets.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

enum class SummaryGroup { ReadNone, ReadLzw, ReadPackBits, ReadReduced, ReadWindow, ReadBands, StoreNone, StoreLzw };

struct ResultRow {
    std::string Name;
    SummaryGroup Group;
    size_t BitmapBytes;
    double VortiffSeconds;  // negative: not run, failed or wrong output
    double PeerSeconds;
    double MemcpySeconds;
    std::string Note;
};

void PrintTableHeader();
void PrintRow(const ResultRow& row);
void PrintSummary(const std::vector<ResultRow>& rows);
