// The three exported functions. The bodies of ReadTIFF and StoreTIFF are the
// read and write drivers; this file only marshals the argument slots. Every
// call runs inside the call guard (one call at a time, the library's own
// float environment); a read or store asked for from inside the progress
// callback is refused with StatusWrongSequence and changes nothing.
#include "vortiff.h"

#include "api/call_guard.h"
#include "core/module_state.h"
#include "read/read_driver.h"
#include "write/write_driver.h"

extern "C" {

VORTIFF_API uint32_t VORTIFF_CALL ReadTIFF(const char* FileName, uint32_t Mode, int32_t Reduction,
                                           int32_t* BufferSize, TIFFExtraInfo* ExtraInfo, void* Header,
                                           void* Bits, ProgressCallback Progress) {
    if (!EnterCall()) return StatusWrongSequence;
    ReadRequest request;
    request.FileName = FileName;
    request.Mode = static_cast<uint8_t>(Mode & 0xFF);
    request.Reduction = Reduction;
    request.BufferSize = BufferSize;
    request.ExtraInfo = ExtraInfo;
    request.Header = static_cast<uint8_t*>(Header);
    request.Bits = static_cast<uint8_t*>(Bits);
    request.Progress = Progress;
    uint32_t result = RunRead(request);
    LeaveCall();
    return result;
}

VORTIFF_API uint32_t VORTIFF_CALL StoreTIFF(const char* FileName, uint32_t Mode, TIFFExtraInfo ExtraInfo,
                                            const void* Header, const void* Bits, ProgressCallback Progress) {
    if (!EnterCall()) return StatusWrongSequence;
    StoreRequest request;
    request.FileName = FileName;
    request.Mode = static_cast<uint8_t>(Mode & 0xFF);
    request.ExtraInfo = ExtraInfo;
    request.Header = static_cast<const uint8_t*>(Header);
    request.Bits = static_cast<const uint8_t*>(Bits);
    request.Progress = Progress;
    uint32_t result = RunStore(request);
    LeaveCall();
    return result;
}

VORTIFF_API void VORTIFF_CALL SetTIFFWindow(uint32_t FirstColumn, uint32_t FirstRow, uint32_t LastColumn,
                                            uint32_t LastRow) {
    // From inside the callback the lock is already this thread's: the window
    // is stored all the same, for later reads (a running read planned its
    // window before its first row).
    bool outermost = EnterCall();
    ReadWindow.FirstColumn = FirstColumn;
    ReadWindow.FirstRow = FirstRow;
    ReadWindow.LastColumn = LastColumn;
    ReadWindow.LastRow = LastRow;
    // An end below its start pulls the start down to the end.
    if (ReadWindow.LastColumn < ReadWindow.FirstColumn) ReadWindow.FirstColumn = ReadWindow.LastColumn;
    if (ReadWindow.LastRow < ReadWindow.FirstRow) ReadWindow.FirstRow = ReadWindow.LastRow;
    if (outermost) LeaveCall();
}

}  // extern "C"
