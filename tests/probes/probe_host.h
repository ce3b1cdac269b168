/* What the Windows probe hosts share: the DLL loaded the way a host loads
 * it, a small bitmap to store, and the files and folders a probe makes. */
#ifndef PROBE_HOST_H
#define PROBE_HOST_H

#include <stdint.h>
#include <windows.h>

#include "vortiff.h"

typedef uint32_t(VORTIFF_CALL *ReadFn)(const char *, uint32_t, int32_t, int32_t *, TIFFExtraInfo *, void *, void *,
                                       ProgressCallback);
typedef uint32_t(VORTIFF_CALL *StoreFn)(const char *, uint32_t, TIFFExtraInfo, const void *, const void *,
                                        ProgressCallback);

extern ReadFn ProbeRead;
extern StoreFn ProbeStore;

/* Loads the DLL named by VORTIFF_LIBRARY; exits with 2 when it cannot. */
void LoadLibraryUnderTest(void);

/* An 8-bit grey bitmap of width x height whose pixels depend on seed. */
typedef struct ProbeBitmap {
    unsigned char Header[40 + 256 * 4];
    unsigned char Bits[64 * 64];
    int32_t Width, Height;
} ProbeBitmap;
void MakeBitmap(ProbeBitmap *b, int32_t width, int32_t height, unsigned seed);
/* Stores b (mode 0, 1, 100 or 101), with progress when given. */
uint32_t StoreBitmap(const char *name, uint32_t mode, const ProbeBitmap *b, ProgressCallback progress);
/* A close request for an open multi-part image. */
uint32_t CloseStore(void);
/* Reads name whole into b's shape; the status, and whether its pixels are b's. */
uint32_t ReadMatches(const char *name, const ProbeBitmap *b, int *same);

/* A fresh, empty folder of the probe's own under the temporary folder. */
void MakeFolder(char *path, size_t room, const char *name);
/* Removes every folder MakeFolder made, with what it holds. */
void RemoveFolders(void);
void Join(char *out, size_t room, const char *folder, const char *name);
/* Entries of folder, "." and ".." aside. */
int CountEntries(const char *folder);
void WriteBytes(const char *name, const char *bytes);
/* Whether name holds exactly bytes. */
int HoldsBytes(const char *name, const char *bytes);

/* Runs this program again with the arguments given; returns its exit code. */
DWORD RunChild(const char *arguments, HANDLE *process);

/* A failed check: says so and counts it. */
extern int Failures;
#define CHECK(condition, ...)                                                    \
    do {                                                                         \
        if (!(condition)) {                                                      \
            printf("FAILED %s:%d: %s: ", __FILE__, __LINE__, #condition);       \
            printf(__VA_ARGS__);                                                 \
            printf("\n");                                                        \
            Failures++;                                                          \
        }                                                                        \
    } while (0)

#endif
