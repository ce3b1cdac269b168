#include "write/write_driver.h"

#include "api/module_state.h"

uint32_t RunStore(const StoreRequest& request) {
    StoredProgress = request.Progress;
    StatusCode = StatusOk;
    return StatusUnsupported;
}
