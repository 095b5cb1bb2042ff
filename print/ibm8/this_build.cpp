// Linked only into this build's program: makes it the program's build.
#include "print/ibm8/band_printer.h"

namespace kin {
const Build& this_build() { return ibm8::BUILD; }
}  // namespace kin
