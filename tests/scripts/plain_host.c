/* A C host of the library built without the build system: proves that the
 * public header is valid C and that the plain build links and runs. */
#include <dlfcn.h>
#include <stdio.h>

#include "vortiff.h"

/* These types repeat the header's signatures by hand. dlsym returns an untyped pointer, so the
   compiler can't check them against the library, and a changed parameter there must be changed
   here too. */
typedef uint32_t (*ReadFn)(const char *, uint32_t, int32_t, int32_t *, TIFFExtraInfo *, void *, void *,
                           ProgressCallback);
typedef uint32_t (*StoreFn)(const char *, uint32_t, TIFFExtraInfo, const void *, const void *,
                            ProgressCallback);
typedef void (*SetWindowFn)(uint32_t, uint32_t, uint32_t, uint32_t);

/* Returns 1 on a mismatch rather than exiting, so main can add up the failures and still run the
   later checks. */
static int Check(const char *what, uint32_t got, uint32_t expected) {
    if (got == expected) return 0;
    fprintf(stderr, "%s: got %lu, expected %lu\n", what, (unsigned long)got, (unsigned long)expected);
    return 1;
}

int main(int argc, char **argv) {
    void *library;
    ReadFn read;
    StoreFn store;
    SetWindowFn setWindow;
    TIFFExtraInfo extra;
    int32_t size = 0;
    int failures = 0;
    char header[40];

    if (argc != 3) {
        fprintf(stderr, "usage: plain_host <library> <missing file>\n");
        return 2;
    }
    /* RTLD_NOW resolves the library's undefined functions here, so a missing one fails the load
       instead of a later call. */
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    /* Object-to-function pointer casts are not C89; copy through the object. */
    *(void **)(&read) = dlsym(library, "ReadTIFF");
    *(void **)(&store) = dlsym(library, "StoreTIFF");
    *(void **)(&setWindow) = dlsym(library, "SetTIFFWindow");
    if (read == NULL || store == NULL || setWindow == NULL) {
        fprintf(stderr, "missing export\n");
        return 1;
    }
    {
        unsigned i;
        unsigned char *bytes = (unsigned char *)&extra;
        /* Clears padding bytes as well as fields, without needing string.h. */
        for (i = 0; i < sizeof extra; ++i) bytes[i] = 0;
    }
    setWindow(0, 0, 9, 9);
    /* The path names a missing file, yet null header and bits must still give StatusOk; the last
       check passes a header with the same path and must fail to open. */
    failures += Check("ReadTIFF close request", read(argv[2], ModeTopDown, 1, &size, &extra, NULL, NULL, NULL),
                      StatusOk);
    failures += Check("StoreTIFF close request", store(argv[2], 0, extra, NULL, NULL, NULL), StatusOk);
    failures += Check("ReadTIFF of a missing file", read(argv[2], ModeQuery, 1, &size, &extra, header, NULL, NULL),
                      StatusOpenFailed);
    /* The three function pointers dangle after this, so every call has to come before it. */
    dlclose(library);
    if (failures == 0) printf("plain library: close requests and a missing file answered\n");
    return failures == 0 ? 0 : 1;
}
