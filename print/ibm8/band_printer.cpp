#include "print/ibm8/band_printer.h"

#include "print/ibm8/glyph_set.h"
#include "print/pause.h"

namespace kin::ibm8 {

// STUB: to be written.
void print_unit(const UnitGrid&, const GapRow&, PrinterStream& out) {
  check_pause(out, CANCEL_BYTES, sizeof CANCEL_BYTES);
}

const Build BUILD = {
    "KINPRINT.A01 - IBM Version - ", GAP_SHAPE_IBM8, print_unit, CANCEL_BYTES, sizeof CANCEL_BYTES, UNIT_BYTES,
};

}  // namespace kin::ibm8
