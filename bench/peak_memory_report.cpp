#include "peak_memory_report.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "heap_counter.h"
#include "peak_memory.h"
#include "peer_read.h"
#include "peer_store.h"
#include "vortiff_calls.h"

namespace {

struct SizedFile {
    InputFile File;
    BitmapShape Shape;
};

// The plan's file of this image, or a new one written here.
bool FindOrWrite(const CasePlan& plan, const TestImage& image, const std::string& folder, SizedFile* out) {
    for (const InputFile& f : plan.Files) {
        if (f.Image.PixelDepth == image.PixelDepth && f.Image.Kind == image.Kind && f.Image.Width == image.Width &&
            f.Image.Height == image.Height && f.Compression == COMPRESSION_LZW && f.Layout == StripLayout::About8K) {
            out->File = f;
            out->Shape = MakeShape(image.Width, image.Height, PixelBitsOf(image.PixelDepth));
            return true;
        }
    }
    out->File = InputFile{image, COMPRESSION_LZW, StripLayout::About8K,
                          folder + "/memory-" + std::to_string(image.Width) + ".tif"};
    out->Shape = MakeShape(image.Width, image.Height, PixelBitsOf(image.PixelDepth));
    return WritePeerFile(out->File);
}

struct Buffers {
    std::vector<uint8_t> Header, Bits;
};

bool ReadInto(Buffers* b, const SizedFile& f, bool vortiff) {
    BitmapShape got{};
    if (vortiff) return VortiffRead(f.File.Path, WholeImage(1), b->Header.data(), b->Bits.data(), b->Bits.size()) == 0;
    return PeerReadBitmap(f.File.Path, WholeImage(1), b->Bits.data(), b->Bits.size(), &got);
}

bool StoreFrom(Buffers* b, const std::string& path, bool vortiff) {
    if (vortiff) return VortiffStore(path, 1, b->Header.data(), b->Bits.data()) == 0;
    return PeerStoreBitmap(path, COMPRESSION_LZW, b->Header.data(), b->Bits.data());
}

// The bitmap's buffers, allocated and touched; for a store, the bitmap is
// read from the file first (by libtiff).
bool Allocate(Buffers* b, const SizedFile& f, bool forStore) {
    b->Header = MakeBitmapHeader(f.Shape);
    b->Bits.assign(f.Shape.Bytes, 1);
    return !forStore || ReadInto(b, f, false);
}

// warm: the smallest image, whose read or store runs first, so that its
// tables, smaller than the measured image's, do not hide them.
PeakGrowth ReadPeak(const SizedFile& f, const SizedFile& warm, bool vortiff) {
    Buffers b;
    auto prepare = [&] { return Allocate(&b, f, false) && ReadInto(&b, warm, vortiff); };
    return MeasurePeakGrowth(MemoryJob{prepare, [&] { return ReadInto(&b, f, vortiff); }});
}

PeakGrowth StorePeak(const SizedFile& f, const SizedFile& warm, const std::string& folder, bool vortiff) {
    Buffers b, small;
    std::string path = folder + "/memory-stored.tif";
    auto prepare = [&] {
        return Allocate(&small, warm, true) && StoreFrom(&small, path, vortiff) && Allocate(&b, f, true);
    };
    PeakGrowth growth = MeasurePeakGrowth(MemoryJob{prepare, [&] { return StoreFrom(&b, path, vortiff); }});
    std::remove(path.c_str());
    return growth;
}

std::string Cell(const PeakGrowth& g) {
    if (g.ResidentKiB < 0) return "failed";
    if (g.HeapBytes < 0) return "- / " + std::to_string(g.ResidentKiB) + " / -";
    return std::to_string((g.HeapBytes + 1023) / 1024) + " / " + std::to_string(g.ResidentKiB) + " / " +
           std::to_string(g.Allocations);
}

struct ImagePeaks {
    SizedFile File;
    PeakGrowth VortiffRead, PeerRead, VortiffStore, PeerStore;
};

// One allocation per row would show as a count near the image's rows; a
// call keeps to a few blocks (its strip tables or strip list) whatever the size.
bool FewAllocations(const PeakGrowth& g, int32_t rows) { return g.Allocations >= 0 && g.Allocations < rows / 8; }

// Flat: what a call adds stays far below its bitmap, whatever the image.
bool Flat(const PeakGrowth& g, size_t bitmapBytes) {
    if (g.HeapBytes < 0 || g.ResidentKiB < 0) return false;
    double added = g.HeapBytes + g.ResidentKiB * 1024.0;
    return added <= bitmapBytes / 100.0 + 64 * 1024.0;
}

void PrintMemoryTarget(const std::vector<ImagePeaks>& peaks, long stateBytes) {
    bool counted = HeapCountAvailable(), met = stateBytes > 0;
    std::string reads, stores, rows, largest;
    for (const ImagePeaks& p : peaks) {
        const char* gap = reads.empty() ? "" : ", ";
        reads += gap + std::to_string(p.VortiffRead.Allocations);
        stores += gap + std::to_string(p.VortiffStore.Allocations);
        rows += gap + std::to_string(p.File.Shape.Height);
        for (const PeakGrowth* g : {&p.VortiffRead, &p.VortiffStore}) {
            met = met && FewAllocations(*g, p.File.Shape.Height) && Flat(*g, p.File.Shape.Bytes);
        }
    }
    const char* verdict = !counted ? "no verdict (the heap is not counted in this build)" : met ? "met" : "MISSED";
    std::printf("\n  %-66s %s\n", "8. memory flat, module state reported, no allocation per row", verdict);
    std::printf("      Vortiff's heap blocks per call: read %s; store LZW %s (images of %s rows);\n"
                "      each call adds at most 1%% of its bitmap + 64 KiB; module state %.1f KiB\n",
                reads.c_str(), stores.c_str(), rows.c_str(), stateBytes / 1024.0);
}

}  // namespace

void ReportPeakMemory(const CasePlan& plan, const std::string& folder, int scale) {
    const TestImage images[] = {{Depth::Palette8, Content::Natural, 512 / scale, 512 / scale},
                               {Depth::Palette8, Content::Natural, 4096 / scale, 4096 / scale},
                               {Depth::Palette8, Content::Natural, 16384 / scale, 2048 / scale}};
    std::vector<ImagePeaks> peaks(3);
    for (int i = 0; i < 3; i++) {
        if (!FindOrWrite(plan, images[i], folder, &peaks[i].File)) return;
    }
    const SizedFile& warm = peaks[0].File;
    std::printf("\nPeak memory added by one call, in KiB, and its heap blocks: heap (exact, the peak of bytes\n"
                "allocated and not freed) / resident (growth of VmHWM) / blocks allocated, each in a child\n"
                "process after the bitmap is allocated and touched and the same call has run on the %dx%d\n"
                "image. 8-bit LZW, 8K strips:\n\n",
                warm.Shape.Width, warm.Shape.Height);
    PeakGrowth floor = MeasurePeakGrowth(MemoryJob{[] { return true; }, [] { return true; }});
    std::printf("| image | bitmap MB | Vortiff read | libtiff read | Vortiff store LZW | libtiff store LZW |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    // A job that does nothing measures the measure itself.
    std::printf("| no call (the floor of this measure) | - | %s | | | |\n", Cell(floor).c_str());
    for (ImagePeaks& p : peaks) {
        const SizedFile& f = p.File;
        p.VortiffRead = ReadPeak(f, warm, true);
        p.PeerRead = ReadPeak(f, warm, false);
        p.VortiffStore = StorePeak(f, warm, folder, true);
        p.PeerStore = StorePeak(f, warm, folder, false);
        std::printf("| %dx%d | %.1f | %s | %s | %s | %s |\n", f.Shape.Width, f.Shape.Height, f.Shape.Bytes / 1e6,
                    Cell(p.VortiffRead).c_str(), Cell(p.PeerRead).c_str(), Cell(p.VortiffStore).c_str(),
                    Cell(p.PeerStore).c_str());
        std::fflush(stdout);
    }
    long stateBytes = LibraryStateBytes();
    std::printf("\nThe library's module state (its writable segments): %.1f KiB, resident once touched.\n"
                "A Vortiff read's heap holds its strip tables (8 bytes per strip), a store's its strip list\n"
                "(16 bytes per strip, in one growing block). libtiff maps the file it reads: resident, not\n"
                "heap. Its stores need a strip buffer (here the benchmark's: rows per strip times the row,\n"
                "the whole image when a row exceeds 8 KiB) and one of its own of the same size.\n",
                stateBytes / 1024.0);
    PrintMemoryTarget(peaks, stateBytes);
}
