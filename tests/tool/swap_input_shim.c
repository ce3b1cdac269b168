/* Preloaded into the tool by its tests: stands in for ReadTIFF, passes every
 * call on to the library's, and right after the first query (mode 0) puts the
 * file named by VORTIFF_SWAP_FROM in the place of the file queried, as another
 * program replacing the input between the tool's query and its read would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include "vortiff.h"

typedef uint32_t (*ReadFunction)(const char *, uint32_t, int32_t, int32_t *, TIFFExtraInfo *, void *, void *,
                                 ProgressCallback);

static int swapped = 0;

uint32_t ReadTIFF(const char *FileName, uint32_t Mode, int32_t Reduction, int32_t *BufferSize,
                  TIFFExtraInfo *ExtraInfo, void *Header, void *Bits, ProgressCallback Progress) {
    ReadFunction next = (ReadFunction)dlsym(RTLD_NEXT, "ReadTIFF");
    const char *from = getenv("VORTIFF_SWAP_FROM");
    uint32_t status;
    if (next == NULL) return StatusOpenFailed;
    status = next(FileName, Mode, Reduction, BufferSize, ExtraInfo, Header, Bits, Progress);
    if (Mode == ModeQuery && !swapped && from != NULL && FileName != NULL) {
        swapped = 1;
        if (rename(from, FileName) != 0) perror("swap_input_shim: rename");
    }
    return status;
}
