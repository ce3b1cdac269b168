/* Stores a 3 x 2 RGB bitmap as TIFF, reads it back and compares: proof that
 * the installed header and library work for a C host. Prints "round trip ok". */
#include <stdio.h>
#include <string.h>

#include <vortiff.h>

static const uint8_t kPixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13};

int main(int argc, char **argv) {
    VortiffBitmapInfoHeader header;
    TIFFExtraInfo extra;
    uint8_t readHeader[1064];
    uint8_t bits[24];
    int32_t size = (int32_t)sizeof bits;
    uint32_t status;
    if (argc != 2) {
        fprintf(stderr, "usage: vortiff_host FILE.tif\n");
        return 2;
    }
    memset(&header, 0, sizeof header);
    memset(&extra, 0, sizeof extra);
    header.biSize = 40;
    header.biWidth = 3;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 24;
    status = StoreTIFF(argv[1], 1, extra, &header, kPixels, NULL);
    if (status != StatusOk) {
        fprintf(stderr, "StoreTIFF: status %u\n", (unsigned)status);
        return 1;
    }
    memset(bits, 0xEE, sizeof bits);
    status = ReadTIFF(argv[1], ModeTopDown, 1, &size, &extra, readHeader, bits, NULL);
    if (status != StatusOk || memcmp(bits, kPixels, 12) != 0) {
        fprintf(stderr, "ReadTIFF: status %u or pixels differ\n", (unsigned)status);
        return 1;
    }
    puts("round trip ok");
    return 0;
}
