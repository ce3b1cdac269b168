#include "status_names.h"

#include "vortiff.h"

namespace {

struct StatusRow {
    uint32_t Code;
    const char* Name;
    const char* ReadMeaning;
    const char* StoreMeaning;  // nullptr: the same as for a read
};

const StatusRow kStatusRows[] = {
    {StatusOk, "StatusOk", "success", nullptr},
    {StatusFieldConflict, "StatusFieldConflict",
     "a field of the file's directory is given twice differently, is zero, is too wide, or its counts disagree",
     "the bitmap cannot be described as a TIFF image"},
    {StatusShortTransfer, "StatusShortTransfer", "the file ended early or could not be read in full (truncated file)",
     "the file could not be written in full (is the disk full?)"},
    {StatusNoMemory, "StatusNoMemory", "the library could not obtain memory", nullptr},
    {StatusUnsupported, "StatusUnsupported",
     "a valid TIFF image of a kind that is not read (kind of image, colour map or strip count)",
     "a bitmap that cannot be stored (too large or too many strips)"},
    {StatusMalformed, "StatusMalformed", "not a TIFF file, or a value the image needs is missing or invalid",
     "a bitmap header that cannot be stored"},
    {StatusDataExhausted, "StatusDataExhausted", "a strip's data ended before its rows did", nullptr},
    {StatusBadCodeStream, "StatusBadCodeStream", "the compressed data (LZW or Deflate) is corrupt", nullptr},
    {StatusOpenFailed, "StatusOpenFailed", "the file could not be opened", "the file could not be created"},
    {StatusBadReduction, "StatusBadReduction", "the reduction factor is outside 1 to 1000", nullptr},
    {StatusWrongSequence, "StatusWrongSequence", "a read was asked for in an order the library refuses", nullptr},
    {StatusModeRefused, "StatusModeRefused",
     "a band read or window with a reduction other than 1, or a window outside the image", nullptr},
    {StatusBufferTooSmall, "StatusBufferTooSmall", "the pixel buffer is too small for one row, the band or the window",
     nullptr},
    {StatusPartMismatch, "StatusPartMismatch", "a further part does not match the image being stored", nullptr},
    {StatusBadStoreMode, "StatusBadStoreMode", "the store mode is invalid, or a part changes the compression", nullptr},
    {StatusGroup3Fax, "StatusGroup3Fax", "CCITT Group 3 fax compression is not read", nullptr},
    {StatusGroup4Fax, "StatusGroup4Fax", "CCITT Group 4 fax compression is not read", nullptr},
    {StatusPredictorReduced, "StatusPredictorReduced",
     "an image with horizontal differencing cannot be read reduced, or through a window that starts right of "
     "column 0",
     nullptr},
    {StatusImageTooLarge, "StatusImageTooLarge",
     "the whole image is more than one buffer can hold: read it in bands, as a window or reduced", nullptr},
    {StatusCancelled, "StatusCancelled", "interrupted", nullptr},
    {StatusMoreToCome, "StatusMoreToCome", "more bands to come", "more parts to come"},
    {StatusCloseRequest, "StatusCloseRequest", "a close request", nullptr},
};

}  // namespace

StatusText DescribeStatus(uint32_t status, StatusContext context) {
    for (const StatusRow& row : kStatusRows) {
        if (row.Code != status) continue;
        const bool own = context == ForStore && row.StoreMeaning != nullptr;
        return {row.Name, own ? row.StoreMeaning : row.ReadMeaning};
    }
    return {"StatusUnknown", "a status code this tool does not know"};
}
