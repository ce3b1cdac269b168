/* A C host linked against the library the usual way (on Windows through the
 * import library): the header's declarations, calling convention included,
 * must match what the library exports, or this does not link or misbehaves. */
#include <stdio.h>
#include <string.h>

#include "vortiff.h"

static int Check(const char *what, uint32_t got, uint32_t expected) {
    if (got == expected) return 0;
    fprintf(stderr, "%s: got %lu, expected %lu\n", what, (unsigned long)got, (unsigned long)expected);
    return 1;
}

int main(int argc, char **argv) {
    TIFFExtraInfo extra;
    int32_t size = 0;
    char header[40];
    int failures = 0;

    if (argc != 2) {
        fprintf(stderr, "usage: linked_host <missing file>\n");
        return 2;
    }
    memset(&extra, 0, sizeof extra);
    SetTIFFWindow(0, 0, 9, 9);
    failures += Check("ReadTIFF close request", ReadTIFF(argv[1], ModeTopDown, 1, &size, &extra, NULL, NULL, NULL),
                      StatusOk);
    failures += Check("StoreTIFF close request", StoreTIFF(argv[1], 0, extra, NULL, NULL, NULL), StatusOk);
    failures += Check("ReadTIFF of a missing file",
                      ReadTIFF(argv[1], ModeQuery, 1, &size, &extra, header, NULL, NULL), StatusOpenFailed);
    if (failures == 0) printf("linked host: close requests and a missing file answered\n");
    return failures == 0 ? 0 : 1;
}
