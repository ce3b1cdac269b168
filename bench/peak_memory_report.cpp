#include "peak_memory_report.h"

#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <vector>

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
    std::string heap = g.HeapBytes < 0 ? std::string("-") : std::to_string((g.HeapBytes + 1023) / 1024);
    return heap + " / " + std::to_string(g.ResidentKiB);
}

}  // namespace

void ReportPeakMemory(const CasePlan& plan, const std::string& folder, int scale) {
    const TestImage images[] = {{Depth::Palette8, Content::Natural, 512 / scale, 512 / scale},
                               {Depth::Palette8, Content::Natural, 4096 / scale, 4096 / scale},
                               {Depth::Palette8, Content::Natural, 16384 / scale, 2048 / scale}};
    std::vector<SizedFile> files(3);
    for (int i = 0; i < 3; i++) {
        if (!FindOrWrite(plan, images[i], folder, &files[i])) return;
    }
    std::printf("\nPeak memory added by one call, in KiB: heap (exact, the peak of bytes allocated and not\n"
                "freed) / resident (growth of VmHWM), each in a child process after the bitmap is\n"
                "allocated and touched and the same call has run on the %dx%d image. 8-bit LZW, 8K strips:\n\n",
                files[0].Shape.Width, files[0].Shape.Height);
    PeakGrowth floor = MeasurePeakGrowth(MemoryJob{[] { return true; }, [] { return true; }});
    std::printf("| image | bitmap MB | Vortiff read | libtiff read | Vortiff store LZW | libtiff store LZW |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    // A job that does nothing measures the measure itself.
    std::printf("| no call (the floor of this measure) | - | %s | | | |\n", Cell(floor).c_str());
    for (const SizedFile& f : files) {
        std::printf("| %dx%d | %.1f | %s | %s | %s | %s |\n", f.Shape.Width, f.Shape.Height, f.Shape.Bytes / 1e6,
                    Cell(ReadPeak(f, files[0], true)).c_str(), Cell(ReadPeak(f, files[0], false)).c_str(),
                    Cell(StorePeak(f, files[0], folder, true)).c_str(), Cell(StorePeak(f, files[0], folder, false)).c_str());
        std::fflush(stdout);
    }
    std::printf("\nThe library's module state (its writable segments): %.1f KiB, resident once touched.\n"
                "A Vortiff read's heap holds its strip tables (8 bytes per strip), a store's its strip list\n"
                "(a cell per strip). libtiff maps the file it reads: resident, not heap. Its stores need a\n"
                "strip buffer (here the benchmark's: rows per strip times the row, the whole image when a\n"
                "row exceeds 8 KiB) and one of its own of the same size.\n",
                LibraryStateBytes() / 1024.0);
}
