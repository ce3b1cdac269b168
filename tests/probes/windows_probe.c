/* A host of the Windows DLL that does what real hosts do around a store:
 * change the current folder between parts, read a file while another
 * process replaces it, end the process with an image open, hold the target
 * open for a moment, call with odd names and x87 states. Each case is one
 * argument; a case that needs a second process runs this program again. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "probe_host.h"

static const char OldBytes[] = "old file bytes";

/* --- the current folder changes between parts ------------------------------ */

static void RelativeNameKeepsItsFolder(void) {
    char first[MAX_PATH], second[MAX_PATH], target[MAX_PATH];
    ProbeBitmap part;
    int same = 0;
    MakeFolder(first, sizeof first, "first");
    MakeFolder(second, sizeof second, "second");
    MakeBitmap(&part, 16, 8, 1);
    Join(target, sizeof target, first, "p.tif");

    SetCurrentDirectoryA(first);
    CHECK(StoreBitmap("p.tif", 100, &part, NULL) == 100, "first part");
    SetCurrentDirectoryA(second);
    CHECK(StoreBitmap("p.tif", 0, &part, NULL) == 0, "last part after the folder changed");
    CHECK(CountEntries(second) == 0, "the image went to the new current folder");
    CHECK(CountEntries(first) == 1, "the new file stayed beside the target");
    CHECK(ReadMatches(target, &part, &same) == 0 && same, "the image is not in its folder");

    SetCurrentDirectoryA(first);
    CHECK(StoreBitmap("q.tif", 100, &part, NULL) == 100, "first part");
    SetCurrentDirectoryA(second);
    CHECK(CloseStore() == 0, "close request after the folder changed");
    CHECK(CountEntries(first) == 1, "the close request left the new file");
}

/* --- reads and replaces of one name at once ------------------------------- */

static void ReplaceWhileReadOpen(void) {
    char folder[MAX_PATH], target[MAX_PATH];
    ProbeBitmap before, after;
    static unsigned char header[40 + 1024], band[64 * 64];
    TIFFExtraInfo extra;
    int32_t size = 16 * 2;
    int same = 0, rows = 0;
    uint32_t status;
    MakeFolder(folder, sizeof folder, "share");
    Join(target, sizeof target, folder, "shared.tif");
    MakeBitmap(&before, 16, 8, 2);
    MakeBitmap(&after, 16, 8, 3);
    CHECK(StoreBitmap(target, 0, &before, NULL) == 0, "first store");
    /* Two rows per band: the read stays open, holding the file. */
    status = ProbeRead(target, ModeTopDown, 1, &size, &extra, header, band, NULL);
    CHECK(status == 100, "band read open: %u", status);
    CHECK(StoreBitmap(target, 0, &after, NULL) == 0, "store while a read holds the file");
    /* The open read goes on with the bytes it began with. */
    rows = 2;
    while (status == 100) {
        size = 16 * 2;
        status = ProbeRead(target, ModeNextBand, 1, &size, &extra, header, band, NULL);
        if (status == 0 || status == 100) {
            /* Top-down bands land at the bottom of the buffer's rows. */
            CHECK(memcmp(band, before.Bits + (8 - rows - 2) * 16, 32) == 0, "band at row %d changed", rows);
        }
        rows += 2;
    }
    CHECK(status == 0, "the open read failed: %u", status);
    CHECK(ReadMatches(target, &after, &same) == 0 && same, "the new image is not in place");
}

static int ReplaceLoopChild(const char *target, int count) {
    ProbeBitmap b;
    int i, failed = 0;
    for (i = 0; i < count; i++) {
        MakeBitmap(&b, 16, 8, (unsigned)i);
        if (StoreBitmap(target, 0, &b, NULL) != 0) failed++;
    }
    return failed;
}

static void ReadsWhileAnotherProcessReplaces(void) {
    char folder[MAX_PATH], target[MAX_PATH], arguments[2 * MAX_PATH];
    ProbeBitmap b;
    HANDLE child;
    DWORD code = 1;
    int reads = 0, refused = 0;
    MakeFolder(folder, sizeof folder, "replacing");
    Join(target, sizeof target, folder, "busy.tif");
    MakeBitmap(&b, 16, 8, 0);
    CHECK(StoreBitmap(target, 0, &b, NULL) == 0, "first store");
    snprintf(arguments, sizeof arguments, "replace-loop \"%s\" 300", target);
    RunChild(arguments, &child);
    while (WaitForSingleObject(child, 0) == WAIT_TIMEOUT) {
        static unsigned char header[40 + 1024];
        TIFFExtraInfo extra;
        int32_t size = 0;
        uint32_t status = ProbeRead(target, ModeQuery, 1, &size, &extra, header, NULL, NULL);
        reads++;
        if (status == 10) refused++;
    }
    GetExitCodeProcess(child, &code);
    CloseHandle(child);
    CHECK(code == 0, "%lu stores of the replacing process failed", (unsigned long)code);
    CHECK(refused == 0, "%d of %d reads could not open a name that existed throughout", refused, reads);
}

/* --- the process ends with an image open ----------------------------------- */

static int ExitWithImageOpen(const char *target, const char *how) {
    ProbeBitmap b;
    MakeBitmap(&b, 16, 8, 4);
    if (StoreBitmap(target, 100, &b, NULL) != 100) return 3;
    if (strcmp(how, "exit") == 0) exit(0);
    if (strcmp(how, "ExitProcess") == 0) ExitProcess(0);
    return 0;
}

static void ProcessExitRemovesTheNewFile(void) {
    const char *ways[] = {"return", "exit", "ExitProcess"};
    int i;
    for (i = 0; i < 3; i++) {
        char folder[MAX_PATH], target[MAX_PATH], arguments[2 * MAX_PATH];
        MakeFolder(folder, sizeof folder, ways[i]);
        Join(target, sizeof target, folder, "open.tif");
        WriteBytes(target, OldBytes);
        snprintf(arguments, sizeof arguments, "exit-open \"%s\" %s", target, ways[i]);
        CHECK(RunChild(arguments, NULL) == 0, "%s: the child failed", ways[i]);
        CHECK(CountEntries(folder) == 1, "%s left the new file", ways[i]);
        CHECK(HoldsBytes(target, OldBytes), "%s changed the target", ways[i]);
    }
}

static void NewFileIsHiddenUntilItTakesThePlace(void) {
    char folder[MAX_PATH], target[MAX_PATH], pattern[MAX_PATH], side[MAX_PATH];
    WIN32_FIND_DATAA found;
    HANDLE search;
    ProbeBitmap b;
    DWORD attributes;
    MakeFolder(folder, sizeof folder, "hidden");
    Join(target, sizeof target, folder, "fresh.tif");
    MakeBitmap(&b, 16, 8, 5);
    CHECK(StoreBitmap(target, 100, &b, NULL) == 100, "first part");
    Join(pattern, sizeof pattern, folder, "*.tmp");
    search = FindFirstFileA(pattern, &found);
    CHECK(search != INVALID_HANDLE_VALUE, "no new file");
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        Join(side, sizeof side, folder, found.cFileName);
        CHECK((GetFileAttributesA(side) & FILE_ATTRIBUTE_HIDDEN) != 0, "the new file shows in Explorer");
    }
    CHECK(StoreBitmap(target, 0, &b, NULL) == 0, "last part");
    attributes = GetFileAttributesA(target);
    CHECK(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) == 0,
          "a new target is hidden: %lx", (unsigned long)attributes);
}

/* --- replacing keeps what belongs to the file ------------------------------ */

static void ReplaceKeepsTheTargetsAttributes(void) {
    char folder[MAX_PATH], target[MAX_PATH];
    ProbeBitmap b;
    DWORD attributes;
    int same = 0;
    MakeFolder(folder, sizeof folder, "attributes");
    Join(target, sizeof target, folder, "marked.tif");
    WriteBytes(target, OldBytes);
    SetFileAttributesA(target, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    MakeBitmap(&b, 16, 8, 6);
    CHECK(StoreBitmap(target, 0, &b, NULL) == 0, "store");
    attributes = GetFileAttributesA(target);
    CHECK((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
          "attributes %lx", (unsigned long)attributes);
    CHECK(ReadMatches(target, &b, &same) == 0 && same, "the new image is not in place");
    CHECK(CountEntries(folder) == 1, "a file was left beside the target");
}

/* --- another process holds the target for a moment ------------------------ */

static int HoldChild(const char *target, const char *milliseconds, const char *ready) {
    HANDLE signal = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready);
    /* As scanners open files: others may read, nobody may delete or rename. */
    HANDLE h = CreateFileA(target, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE || signal == NULL) return 3;
    SetEvent(signal);
    Sleep((DWORD)atoi(milliseconds));
    CloseHandle(h);
    return 0;
}

static void HeldTargetIsTriedAgain(void) {
    struct {
        const char *Hold;
        uint32_t Want;
    } cases[] = {{"200", 0}, {"4000", 2}};
    int i;
    for (i = 0; i < 2; i++) {
        char folder[MAX_PATH], target[MAX_PATH], arguments[3 * MAX_PATH], ready[64];
        ProbeBitmap b;
        HANDLE child, signal;
        uint32_t status;
        int same = 0;
        MakeFolder(folder, sizeof folder, cases[i].Hold);
        Join(target, sizeof target, folder, "held.tif");
        WriteBytes(target, OldBytes);
        snprintf(ready, sizeof ready, "vortiff-probe-ready-%lu-%d", (unsigned long)GetCurrentProcessId(), i);
        signal = CreateEventA(NULL, TRUE, FALSE, ready);
        snprintf(arguments, sizeof arguments, "hold \"%s\" %s %s", target, cases[i].Hold, ready);
        RunChild(arguments, &child);
        WaitForSingleObject(signal, 10000);
        MakeBitmap(&b, 16, 8, 7);
        status = StoreBitmap(target, 0, &b, NULL);
        CHECK(status == cases[i].Want, "held %s ms: status %u", cases[i].Hold, status);
        WaitForSingleObject(child, INFINITE);
        CloseHandle(child);
        CloseHandle(signal);
        if (cases[i].Want == 0) {
            CHECK(ReadMatches(target, &b, &same) == 0 && same, "the new image is not in place");
        } else {
            CHECK(HoldsBytes(target, OldBytes), "a failed replace changed the target");
        }
        CHECK(CountEntries(folder) == 1, "held %s ms: a file was left beside the target", cases[i].Hold);
    }
}

/* --- names ------------------------------------------------------------------ */

/* A folder whose absolute name is about length characters long. */
static void MakeDeepFolder(char *path, size_t room, const char *name, size_t length, const char *component) {
    MakeFolder(path, room, name);
    while (strlen(path) + strlen(component) + 1 <= length) {
        strcat(path, "\\");
        strcat(path, component);
        CreateDirectoryA(path, NULL);
    }
    if (strlen(path) + 2 <= length) {
        size_t end = strlen(path);
        path[end] = '\\';
        memset(path + end + 1, 'z', length - end - 1);
        path[length] = '\0';
        CreateDirectoryA(path, NULL);
    }
}

static void LongFolderWithShortName(void) {
    char folder[MAX_PATH], target[MAX_PATH];
    ProbeBitmap b;
    int same = 0;
    /* 250 characters in all, the new file's usual name would need 261. */
    MakeDeepFolder(folder, sizeof folder, "deep", 244, "a-rather-long-folder-name");
    Join(target, sizeof target, folder, "x.tif");
    MakeBitmap(&b, 16, 8, 8);
    CHECK(strlen(target) == 250, "%u", (unsigned)strlen(target));
    CHECK(StoreBitmap(target, 0, &b, NULL) == 0, "store to a %u-character name", (unsigned)strlen(target));
    CHECK(ReadMatches(target, &b, &same) == 0 && same, "read back");
    CHECK(CountEntries(folder) == 1, "a file was left beside the target");
}

static void DeviceNamesInTheAnsiCodePage(void) {
    char folder[MAX_PATH], name[MAX_PATH];
    const char *devices[] = {"COM\xB9.tif", "LPT\xB2.tif", "com\xB3"};
    int i;
    if (GetACP() != 1252) {
        printf("skipped: the ANSI code page is %u, not 1252\n", GetACP());
        return;
    }
    MakeFolder(folder, sizeof folder, "devices");
    for (i = 0; i < 3; i++) {
        ProbeBitmap b;
        MakeBitmap(&b, 16, 8, 9);
        Join(name, sizeof name, folder, devices[i]);
        CHECK(StoreBitmap(name, 0, &b, NULL) == 10, "device name %d stored", i);
    }
    CHECK(CountEntries(folder) == 0, "a device name made a file");
}

/* Code page 932: a double-byte character whose second byte is '\' (0x5C),
 * and names counted in characters rather than bytes. */
static void DoubleByteNames(void) {
    char folder[4 * MAX_PATH], name[4 * MAX_PATH];
    const char *table = "\x95\x5C"; /* U+8868 */
    ProbeBitmap b;
    int i, same = 0;
    if (GetACP() != 932) {
        printf("skipped: the ANSI code page is %u, not 932\n", GetACP());
        return;
    }
    MakeFolder(folder, sizeof folder, "dbcs");
    MakeBitmap(&b, 16, 8, 10);
    snprintf(name, sizeof name, "%s\\%sNUL.tif", folder, table);
    CHECK(StoreBitmap(name, 0, &b, NULL) == 0, "a name ending in NUL after a double-byte character");
    CHECK(ReadMatches(name, &b, &same) == 0 && same, "read back");

    /* The new file's name begins after the folder's last backslash, not after
     * a second byte that looks like one. */
    {
        char pattern[4 * MAX_PATH];
        WIN32_FIND_DATAA found;
        HANDLE search;
        snprintf(name, sizeof name, "%s\\%sa.tif", folder, table);
        CHECK(StoreBitmap(name, 100, &b, NULL) == 100, "first part");
        Join(pattern, sizeof pattern, folder, "*.tmp");
        search = FindFirstFileA(pattern, &found);
        CHECK(search != INVALID_HANDLE_VALUE && strncmp(found.cFileName, ".~vt", 4) == 0, "new file %s",
              search != INVALID_HANDLE_VALUE ? found.cFileName : "missing");
        if (search != INVALID_HANDLE_VALUE) FindClose(search);
        CHECK(CloseStore() == 0, "close request");
    }

    /* Folders of double-byte characters until the name has about 150
     * characters: well over 259 bytes. */
    while (strlen(folder) < 260) {
        strcat(folder, "\\");
        for (i = 0; i < 20; i++) strcat(folder, table);
        CreateDirectoryA(folder, NULL);
    }
    snprintf(name, sizeof name, "%s\\%s.tif", folder, table);
    CHECK(strlen(name) > 259, "%u bytes", (unsigned)strlen(name));
    CHECK(StoreBitmap(name, 0, &b, NULL) == 0, "store to a %u-byte name", (unsigned)strlen(name));
    CHECK(ReadMatches(name, &b, &same) == 0 && same, "read back a %u-byte name", (unsigned)strlen(name));
    CHECK(CountEntries(folder) == 1, "a file was left beside the target");
}

/* --- x87 state and callbacks ----------------------------------------------- */

static int ProgressCalls;
static uint8_t VORTIFF_CALL CountCalls(float fraction) {
    (void)fraction;
    ProgressCalls++;
    return 1;
}

#if defined(__i386__) || defined(__x86_64__)
/* Leaves an unmasked invalid-operation exception pending: its flag raised
 * and its mask clear, so the next waiting x87 instruction traps. */
static void MakeX87ExceptionPending(void) {
    unsigned char env[28];
    __asm__ volatile("fnstenv %0" : "=m"(env));
    env[0] &= (unsigned char)~0x01; /* control word: invalid unmasked */
    env[4] |= 0x81;                 /* status word: invalid raised, summary */
    __asm__ volatile("fldenv %0" : : "m"(env));
}

static uint16_t X87StatusWord(void) {
    uint16_t word;
    __asm__ volatile("fnstsw %0" : "=m"(word));
    return word;
}

static void ClearX87(void) {
    uint16_t control = 0x037F;
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(control));
}

#endif

#if defined(__i386__)
typedef uint8_t (*CdeclProgress)(float);
static uint8_t CdeclCount(float fraction) {
    (void)fraction;
    ProgressCalls++;
    return 1;
}
#endif

static void PendingX87ExceptionAcrossTheCallback(void) {
#if defined(__i386__) || defined(__x86_64__)
    char folder[MAX_PATH], target[MAX_PATH];
    ProbeBitmap b;
    uint32_t status;
    uint16_t word;
    MakeFolder(folder, sizeof folder, "x87");
    Join(target, sizeof target, folder, "pending.tif");
    MakeBitmap(&b, 16, 8, 11);
    ProgressCalls = 0;
    MakeX87ExceptionPending();
    status = StoreBitmap(target, 0, &b, CountCalls);
    word = X87StatusWord();
    ClearX87();
    CHECK(status == 0, "store with a pending exception: %u", status);
    CHECK(ProgressCalls == 9, "progress calls: %d", ProgressCalls);
    CHECK((word & 0x01) != 0, "the host's pending exception was lost: status word %x", word);
#else
    printf("skipped: no x87 argument passing here\n");
#endif
}

static void CdeclCallbackLeavesTheStackBalanced(void) {
#if defined(__i386__)
    char folder[MAX_PATH], target[MAX_PATH];
    ProbeBitmap b;
    uint32_t status;
    int same = 0;
    MakeFolder(folder, sizeof folder, "cdecl");
    Join(target, sizeof target, folder, "cdecl.tif");
    MakeBitmap(&b, 16, 8, 12);
    ProgressCalls = 0;
    status = StoreBitmap(target, 0, &b, (ProgressCallback)(void (*)(void))(CdeclProgress)CdeclCount);
    CHECK(status == 0 && ProgressCalls == 9, "status %u, %d calls", status, ProgressCalls);
    CHECK(ReadMatches(target, &b, &same) == 0 && same, "read back");
#else
    printf("skipped: one calling convention here\n");
#endif
}

int main(int argc, char **argv) {
    static const struct {
        const char *Name;
        void (*Run)(void);
    } cases[] = {
        {"relative-name", RelativeNameKeepsItsFolder},
        {"replace-while-read", ReplaceWhileReadOpen},
        {"reads-while-replaced", ReadsWhileAnotherProcessReplaces},
        {"exit-removes-new-file", ProcessExitRemovesTheNewFile},
        {"new-file-hidden", NewFileIsHiddenUntilItTakesThePlace},
        {"keeps-attributes", ReplaceKeepsTheTargetsAttributes},
        {"held-target", HeldTargetIsTriedAgain},
        {"long-folder", LongFolderWithShortName},
        {"device-names", DeviceNamesInTheAnsiCodePage},
        {"double-byte-names", DoubleByteNames},
        {"x87-pending", PendingX87ExceptionAcrossTheCallback},
        {"cdecl-callback", CdeclCallbackLeavesTheStackBalanced},
    };
    size_t i;
    if (argc < 2) {
        printf("usage: %s CASE\n", argv[0]);
        return 2;
    }
    LoadLibraryUnderTest();
    if (strcmp(argv[1], "replace-loop") == 0 && argc == 4) return ReplaceLoopChild(argv[2], atoi(argv[3]));
    if (strcmp(argv[1], "exit-open") == 0 && argc == 4) return ExitWithImageOpen(argv[2], argv[3]);
    if (strcmp(argv[1], "hold") == 0 && argc == 5) return HoldChild(argv[2], argv[3], argv[4]);
    for (i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        if (strcmp(argv[1], cases[i].Name) == 0) {
            cases[i].Run();
            /* Out of the folders first: a current folder cannot be removed. */
            SetCurrentDirectoryA("\\");
            RemoveFolders();
            printf("%s: %s\n", cases[i].Name, Failures == 0 ? "passed" : "FAILED");
            return Failures == 0 ? 0 : 1;
        }
    }
    printf("no case %s\n", argv[1]);
    return 2;
}
