// Api() for the programs that link the hooked core: the same table of three
// functions as the loaded library's binding, filled with the core's own
// entry points, so that one read helper serves both kinds of program and
// the hooks (faults, path switches) act on the calls it makes.
#include "api_binding.h"

const ApiBinding& Api() {
    static const ApiBinding linked = {ReadTIFF, StoreTIFF, SetTIFFWindow};
    return linked;
}
