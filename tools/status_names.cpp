#include "status_names.h"

#include "vortiff.h"

namespace {

struct StatusRow {
    uint32_t Code;
    StatusText Text;
};

const StatusRow kStatusRows[] = {
    {StatusOk, {"StatusOk", "success"}},
    {StatusFieldConflict,
     {"StatusFieldConflict",
      "a directory field is given twice differently, is zero, is too wide, or its counts disagree"}},
    {StatusShortTransfer,
     {"StatusShortTransfer", "the file ended early or could not be read or written in full (truncated file, full disk)"}},
    {StatusNoMemory, {"StatusNoMemory", "the library could not obtain memory"}},
    {StatusUnsupported,
     {"StatusUnsupported", "a valid TIFF feature that cannot be delivered (kind of image, colour map or strip count)"}},
    {StatusMalformed,
     {"StatusMalformed", "not a TIFF file, or a required value is missing or invalid; for a store: a bitmap header that cannot be stored"}},
    {StatusDataExhausted, {"StatusDataExhausted", "a strip's data ended before its rows did"}},
    {StatusBadCodeStream, {"StatusBadCodeStream", "the LZW-compressed data is corrupt"}},
    {StatusOpenFailed, {"StatusOpenFailed", "the file could not be opened (read) or created (store)"}},
    {StatusBadReduction, {"StatusBadReduction", "the reduction factor is outside 1 to 1000"}},
    {StatusWrongSequence, {"StatusWrongSequence", "a read was asked for in an order the library refuses"}},
    {StatusModeRefused,
     {"StatusModeRefused", "a band read or window with a reduction other than 1, or a window outside the image"}},
    {StatusBufferTooSmall, {"StatusBufferTooSmall", "the pixel buffer is too small for one row, the band or the window"}},
    {StatusPartMismatch, {"StatusPartMismatch", "a further part does not match the image being stored"}},
    {StatusBadStoreMode, {"StatusBadStoreMode", "the store mode is invalid, or a part changes the compression"}},
    {StatusGroup3Fax, {"StatusGroup3Fax", "CCITT Group 3 fax compression is not supported"}},
    {StatusGroup4Fax, {"StatusGroup4Fax", "CCITT Group 4 fax compression is not supported"}},
    {StatusPredictorReduced,
     {"StatusPredictorReduced", "an image with horizontal differencing cannot be read reduced"}},
    {StatusImageTooLarge,
     {"StatusImageTooLarge", "the whole image is more than one buffer can hold: read it in bands, as a window or reduced"}},
    {StatusCancelled, {"StatusCancelled", "interrupted: the progress callback asked to stop"}},
    {StatusMoreToCome, {"StatusMoreToCome", "more bands or parts are to come"}},
    {StatusCloseRequest, {"StatusCloseRequest", "a close request"}},
};

}  // namespace

StatusText DescribeStatus(uint32_t status) {
    for (const StatusRow& row : kStatusRows) {
        if (row.Code == status) return row.Text;
    }
    return {"StatusUnknown", "a status code this tool does not know"};
}
