/*
 * Vortiff: read the first image of a TIFF file into a device-independent
 * bitmap whose buffers the host owns, and store such a bitmap as a TIFF file.
 *
 * Valid C and C++. All three functions use the stdcall convention on 32-bit
 * Windows, return a one-byte status (zero-extended) and may call the host's
 * progress callback once per row.
 *
 * The library keeps module-wide state (one band read, one multi-part image
 * and one window for the whole process), and calls are serialised: calls
 * made from several threads at once run one after another, each whole, and
 * each reports progress only to the callback it was given. From inside the
 * callback, ReadTIFF and StoreTIFF return StatusWrongSequence at once and
 * change nothing; SetTIFFWindow there stores the window for later reads (a
 * running read keeps the window it began with). A callback must return to the
 * library (not throw or jump past it), and must not wait for another
 * thread's call into the library, which waits for the running call.
 * The host's floating-point modes (x87 control word, SSE MXCSR) change no
 * result and are never changed: the callback runs in them, and every call
 * returns with them (and with no exception flag raised that could trap).
 */
#ifndef VORTIFF_H
#define VORTIFF_H

#include <stdint.h>

#if defined(_WIN32)
#define VORTIFF_CALL __stdcall
#define VORTIFF_API
#elif defined(__GNUC__)
#define VORTIFF_CALL
#define VORTIFF_API __attribute__((visibility("default")))
#else
#define VORTIFF_CALL
#define VORTIFF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes: the result of ReadTIFF and StoreTIFF. */
enum {
    StatusOk = 0,               /* success */
    StatusFieldConflict = 1,    /* directory field given twice differently, zero, too wide, or counts disagree */
    StatusShortTransfer = 2,    /* a file read or write moved fewer bytes than asked, or was refused; a store's new file could not be put in place or removed */
    StatusNoMemory = 3,         /* a memory request failed */
    StatusUnsupported = 4,      /* valid TIFF the reader does not deliver (also: a single row beyond 2^31 - 1 bytes, or a width or height beyond 2^31 - 1) */
    StatusMalformed = 5,        /* required value missing or invalid; for StoreTIFF a bitmap header that cannot be stored (also: a file that would pass 4 GiB) */
    StatusDataExhausted = 6,    /* a strip's data ended before its rows did */
    StatusBadCodeStream = 7,    /* LZW or Deflate data corrupt or beyond the decoder's limits (Deflate: also a wrong checksum) */
    StatusOpenFailed = 10,      /* the file could not be opened (read) or created (store); a name over 259 characters; a store target that is no regular file */
    StatusBadReduction = 11,    /* Reduction outside 1 to 1,000 */
    StatusWrongSequence = 12,   /* a read mode the current state refuses (mode 3 without an open band read, or 0/1/2/4 during one); a read or store called from inside the progress callback */
    StatusModeRefused = 13,     /* read mode above 4, a band read or window with Reduction other than 1, or a window outside the image */
    StatusBufferTooSmall = 14,  /* BufferSize negative, below one row, or below the band or window */
    StatusPartMismatch = 15,    /* a further part does not match the open image */
    StatusBadStoreMode = 16,    /* store mode not 0, 1, 100, 101, or a further part with another compression */
    StatusGroup3Fax = 17,       /* compression 3 (CCITT Group 3) */
    StatusGroup4Fax = 18,       /* compression 4 (CCITT Group 4) */
    StatusPredictorReduced = 19,/* Predictor 2 with Reduction other than 1 */
    StatusImageTooLarge = 20,   /* ModeQuery: the bitmap passes 2^31 - 1 bytes, more than one buffer can hold; Header and ExtraInfo
                                   are filled (true width and height) and *BufferSize is the bytes of one row: read it in bands
                                   (ModeTopDown, ModeBottomUp), as windows, or at a Reduction whose bitmap fits */
    StatusCancelled = 30,       /* the progress callback returned 0 */
    StatusMoreToCome = 100,     /* a band read stays open, or a stored part leaves the image open */
    StatusCloseRequest = 200    /* internal: a call with a null Header; such calls return 0 */
};

/* ReadTIFF modes (the low byte of Mode). */
enum {
    ModeQuery = 0,     /* fill ExtraInfo and the 40-byte header, set *BufferSize to the bytes Bits needs (StatusImageTooLarge when no one buffer can) */
    ModeTopDown = 1,   /* whole image; bands from the top down when Bits is too small (Reduction 1 only) */
    ModeBottomUp = 2,  /* whole image; bands from the bottom up when Bits is too small (Reduction 1 only) */
    ModeNextBand = 3,  /* the next band of the open band read */
    ModeWindow = 4     /* the rectangle set by SetTIFFWindow, clipped to the image; an empty window gives StatusModeRefused and writes nothing to Header or Bits */
};

/* Extra image facts; ReadTIFF fills it, StoreTIFF takes it by value (20 bytes, little-endian). */
typedef struct TIFFDotRange {
    uint16_t Low;   /* component value of a 0 % dot */
    uint16_t High;  /* component value of a 100 % dot */
} TIFFDotRange;

typedef struct TIFFExtraInfo {
    uint8_t Separated;          /* 1 for a four-ink (CMYK) image, else 0 */
    uint8_t Reserved;           /* neither written nor read */
    TIFFDotRange DotRange[4];   /* per ink; StoreTIFF writes DotRange[0] of 32-bit bitmaps as given (the other
                                   pairs are unused) and refuses with StatusMalformed a pair that ReadTIFF
                                   refuses: Low at or above High with High above 255 */
    uint16_t Predictor;         /* 1 none, 2 horizontal differencing: never undone by the reader */
} TIFFExtraInfo;

/* Windows BITMAPINFOHEADER layout, for hosts without windows.h. */
typedef struct VortiffBitmapInfoHeader {
    uint32_t biSize;          /* ReadTIFF writes 40; StoreTIFF takes 40, 108 or 124 (the colour table follows
                                 at biSize bytes; the longer headers' further fields are not used), other
                                 sizes are StatusMalformed */
    int32_t biWidth;          /* pixels per row */
    int32_t biHeight;         /* rows; positive: bottom-up. ReadTIFF writes it positive; StoreTIFF also takes
                                 a negative one, a top-down bitmap (its first row in memory is the image's
                                 top row), in one call and in every part, and stores the image it shows */
    uint16_t biPlanes;        /* 1 */
    uint16_t biBitCount;      /* 1, 4, 8, 24 or 32 */
    uint32_t biCompression;   /* 0 */
    uint32_t biSizeImage;     /* ReadTIFF writes 0; StoreTIFF takes 0 or the true size (bytes per padded row
                                 times the row count), any other value is StatusMalformed */
    int32_t biXPelsPerMeter;  /* horizontal resolution, 0 if unknown: see below */
    int32_t biYPelsPerMeter;  /* vertical resolution, 0 if unknown. ReadTIFF converts the file's unsigned
                                 fraction exactly in integers (per inch: rounded, halves to even; per
                                 centimetre: truncated), whatever the caller's floating-point modes, and
                                 saturates at INT32_MAX; StoreTIFF stores a negative value as 0 */
    uint32_t biClrUsed;       /* colour-table entries used; 0: all 2^biBitCount */
    uint32_t biClrImportant;  /* 0 */
} VortiffBitmapInfoHeader;

/* Windows RGBQUAD layout: one colour-table entry, right after the header. */
typedef struct VortiffRgbQuad {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
} VortiffRgbQuad;

/* Compile-time layout checks (C89-compatible). */
typedef char VortiffExtraInfoIs20Bytes[sizeof(TIFFExtraInfo) == 20 ? 1 : -1];
typedef char VortiffBitmapInfoHeaderIs40Bytes[sizeof(VortiffBitmapInfoHeader) == 40 ? 1 : -1];
typedef char VortiffRgbQuadIs4Bytes[sizeof(VortiffRgbQuad) == 4 ? 1 : -1];

/* Host progress callback: Fraction is the share done; return 0 to stop (status 30). */
typedef uint8_t(VORTIFF_CALL *ProgressCallback)(float Fraction);

/*
 * Read the first image of FileName (at most 259 characters) into Header
 * (40-byte header plus colour table, at most 1,064 bytes) and Bits (bottom-up
 * rows padded to 4 bytes). Mode: ModeQuery ... ModeWindow (low byte used).
 * Reduction: 1 to 1,000. *BufferSize: size of Bits, or receives it in
 * ModeQuery. A null Header is a close request: ends an open band read, returns 0.
 * Returns a status; StatusMoreToCome while a band read stays open.
 */
VORTIFF_API uint32_t VORTIFF_CALL ReadTIFF(const char *FileName, uint32_t Mode, int32_t Reduction,
                                           int32_t *BufferSize, TIFFExtraInfo *ExtraInfo, void *Header,
                                           void *Bits, ProgressCallback Progress);

/*
 * Store a bitmap as a little-endian TIFF file. Mode: 0 uncompressed, 1 LZW
 * (image complete); 100, 101 the same with more parts to follow, each part
 * adding rows at the bottom. A null Header is a close request: abandons an
 * open multi-part image, returns 0. Returns a status; StatusMoreToCome after
 * a part.
 *
 * How a store replaces a file: the image goes into a new file in FileName's
 * folder (a hidden ".~vt????????.tmp"), which takes FileName's place in one
 * rename only once the image is complete and forced to the disk. Until then,
 * and for good after a failure, a cancel, a close request or an unload,
 * FileName keeps what it held and the new file is removed (StatusShortTransfer
 * when it cannot be, never 0). A symbolic link is followed: the file it leads
 * to is replaced and the link stays; an existing file keeps its permission
 * bits. A name of more than 259 characters, or one that leads to something
 * other than a writable regular file (a folder, device, FIFO or socket; on
 * Windows also NUL, CON, PRN, AUX, COM1-9, LPT1-9 with any folder or
 * extension) gives StatusOpenFailed and nothing is touched. An image whose
 * file would pass 4 GiB, the largest offset of a classic TIFF, gives
 * StatusMalformed as soon as that is known: an uncompressed part before its
 * rows, LZW data as it would cross.
 */
VORTIFF_API uint32_t VORTIFF_CALL StoreTIFF(const char *FileName, uint32_t Mode, TIFFExtraInfo ExtraInfo,
                                            const void *Header, const void *Bits, ProgressCallback Progress);

/*
 * Set the rectangle (0-based, inclusive, 32-bit coordinates) that ReadTIFF
 * ModeWindow delivers. An end below its start moves the start to the end.
 * Each window read clips the rectangle to its image without changing it, so
 * the next read of another image gets the rectangle as set. A window that
 * starts at or beyond the image's width or length makes ModeWindow fail with
 * StatusModeRefused, writing nothing to Header or Bits. A window is read
 * wherever it lies in the image, as long as its own bitmap fits Bits.
 */
VORTIFF_API void VORTIFF_CALL SetTIFFWindow(uint32_t FirstColumn, uint32_t FirstRow, uint32_t LastColumn,
                                            uint32_t LastRow);

#ifdef __cplusplus
}
#endif

#endif /* VORTIFF_H */
