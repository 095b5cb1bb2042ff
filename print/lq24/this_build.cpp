// Linked only into this build's program: makes it the program's build.
#include "print/lq24/band_printer.h"

namespace kin {
const Build& this_build() { return lq24::BUILD; }
}  // namespace kin
