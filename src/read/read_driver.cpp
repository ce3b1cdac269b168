#include "read/read_driver.h"

#include "api/module_state.h"

uint32_t RunRead(const ReadRequest& request) {
    StoredProgress = request.Progress;
    StatusCode = StatusOk;
    return StatusUnsupported;
}
