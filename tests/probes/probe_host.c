#include "probe_host.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

ReadFn ProbeRead;
StoreFn ProbeStore;
int Failures;

void LoadLibraryUnderTest(void) {
    const char *path = getenv("VORTIFF_LIBRARY");
    HMODULE module = path != NULL ? LoadLibraryA(path) : NULL;
    if (module == NULL) {
        printf("cannot load the library (VORTIFF_LIBRARY=%s)\n", path != NULL ? path : "");
        exit(2);
    }
    ProbeRead = (ReadFn)(void (*)(void))GetProcAddress(module, "ReadTIFF");
    ProbeStore = (StoreFn)(void (*)(void))GetProcAddress(module, "StoreTIFF");
    if (ProbeRead == NULL || ProbeStore == NULL) exit(2);
}

static void PutLong(unsigned char *p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

void MakeBitmap(ProbeBitmap *b, int32_t width, int32_t height, unsigned seed) {
    int i;
    memset(b, 0, sizeof *b);
    b->Width = width;
    b->Height = height;
    PutLong(b->Header, 40);
    PutLong(b->Header + 4, (uint32_t)width);
    PutLong(b->Header + 8, (uint32_t)height);
    b->Header[12] = 1;
    b->Header[14] = 8;
    PutLong(b->Header + 32, 256);
    for (i = 0; i < 256; i++) {
        b->Header[40 + 4 * i] = b->Header[41 + 4 * i] = b->Header[42 + 4 * i] = (unsigned char)i;
    }
    for (i = 0; i < width * height; i++) b->Bits[i] = (unsigned char)(i * 7 + seed * 13);
}

uint32_t StoreBitmap(const char *name, uint32_t mode, const ProbeBitmap *b, ProgressCallback progress) {
    TIFFExtraInfo extra;
    memset(&extra, 0, sizeof extra);
    return ProbeStore(name, mode, extra, b->Header, b->Bits, progress);
}

uint32_t CloseStore(void) {
    TIFFExtraInfo extra;
    memset(&extra, 0, sizeof extra);
    return ProbeStore(NULL, 0, extra, NULL, NULL, NULL);
}

uint32_t ReadMatches(const char *name, const ProbeBitmap *b, int *same) {
    static unsigned char header[40 + 256 * 4], bits[64 * 64];
    TIFFExtraInfo extra;
    int32_t size = (int32_t)sizeof bits;
    uint32_t status = ProbeRead(name, ModeTopDown, 1, &size, &extra, header, bits, NULL);
    *same = status == 0 && memcmp(bits, b->Bits, (size_t)(b->Width * b->Height)) == 0;
    return status;
}

/* The folders made, removed with all they hold when the probe ends. */
static char Made[16][MAX_PATH];
static int MadeCount;

static void RemoveTree(const char *folder) {
    char pattern[4 * MAX_PATH], entry[4 * MAX_PATH];
    WIN32_FIND_DATAA found;
    HANDLE search;
    snprintf(pattern, sizeof pattern, "%s\\*", folder);
    search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) continue;
            snprintf(entry, sizeof entry, "%s\\%s", folder, found.cFileName);
            SetFileAttributesA(entry, FILE_ATTRIBUTE_NORMAL);
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveTree(entry);
            } else {
                DeleteFileA(entry);
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder);
}

void RemoveFolders(void) {
    while (MadeCount > 0) RemoveTree(Made[--MadeCount]);
}

void MakeFolder(char *path, size_t room, const char *name) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    snprintf(path, room, "%svortiff-probe-%lu-%s", temp, (unsigned long)GetCurrentProcessId(), name);
    CreateDirectoryA(path, NULL);
    if (MadeCount < 16) snprintf(Made[MadeCount++], MAX_PATH, "%s", path);
}

void Join(char *out, size_t room, const char *folder, const char *name) { snprintf(out, room, "%s\\%s", folder, name); }

int CountEntries(const char *folder) {
    char pattern[MAX_PATH * 2];
    WIN32_FIND_DATAA found;
    HANDLE search;
    int n = 0;
    snprintf(pattern, sizeof pattern, "%s\\*", folder);
    search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return -1;
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0) n++;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return n;
}

void WriteBytes(const char *name, const char *bytes) {
    FILE *f = fopen(name, "wb");
    if (f == NULL) return;
    fputs(bytes, f);
    fclose(f);
}

int HoldsBytes(const char *name, const char *bytes) {
    char held[256];
    size_t n;
    FILE *f = fopen(name, "rb");
    if (f == NULL) return 0;
    n = fread(held, 1, sizeof held, f);
    fclose(f);
    return n == strlen(bytes) && memcmp(held, bytes, n) == 0;
}

DWORD RunChild(const char *arguments, HANDLE *process) {
    char self[MAX_PATH];
    char command[4 * MAX_PATH];
    STARTUPINFOA start;
    PROCESS_INFORMATION child;
    DWORD code = 255;
    GetModuleFileNameA(NULL, self, sizeof self);
    snprintf(command, sizeof command, "\"%s\" %s", self, arguments);
    memset(&start, 0, sizeof start);
    start.cb = sizeof start;
    if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &start, &child)) return 254;
    CloseHandle(child.hThread);
    if (process != NULL) {
        *process = child.hProcess;
        return 0;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    return code;
}
