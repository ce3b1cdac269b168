// The result table (Markdown, so it can go into a document as it stands)
// and the medians by group.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

enum class SummaryGroup { ReadNone, ReadLzw, ReadPackBits, ReadDeflate, ReadReduced, ReadWindow, ReadBands, StoreNone, StoreLzw };

struct ResultRow {
    std::string Name;
    SummaryGroup Group;
    size_t BitmapBytes;
    double VortiffSeconds;  // negative: not run, failed or wrong output
    double PeerSeconds;
    double MemcpySeconds;
    double FloorSeconds;    // the file's bytes by plain reads (a read) or writes (a store)
    std::string Note;
    // A store's bytes by the same writes, then fsync and a rename: the floor
    // of a safe save. Negative for reads.
    double SyncFloorSeconds = -1;
    // A Deflate read's libtiff with libdeflate in place of zlib (PeerSeconds
    // is libtiff with zlib). Negative for the other cases.
    double PeerLibdeflateSeconds = -1;
};

// Vortiff's pace over libtiff's, memcpy's or the floor's (higher is faster);
// negative when either figure is missing.
double RatioToPeer(const ResultRow& row);
double RatioToMemcpy(const ResultRow& row);
double RatioToFloor(const ResultRow& row);
double RatioToSyncFloor(const ResultRow& row);
double RatioToLibdeflatePeer(const ResultRow& row);

// "%.2f" of a value, or "-" when it is negative.
std::string Figure2(double value);

void PrintTableHeader();
void PrintRow(const ResultRow& row);
void PrintGroupMedians(const std::vector<ResultRow>& rows);
// The Deflate reads against libtiff with each of its inflaters.
void PrintDeflatePeers(const std::vector<ResultRow>& rows);
