#include "print/lq24/band_printer.h"

#include "print/lq24/glyph_set.h"
#include "print/pause.h"

namespace kin::lq24 {

// STUB: to be written.
void print_unit(const UnitGrid&, const GapRow&, PrinterStream& out) {
  check_pause(out, CANCEL_BYTES, sizeof CANCEL_BYTES);
}

const Build BUILD = {
    "KINPRINT.A01 - LQ Version - ", GAP_SHAPE_LQ24, print_unit, CANCEL_BYTES, sizeof CANCEL_BYTES, UNIT_BYTES,
};

}  // namespace kin::lq24
