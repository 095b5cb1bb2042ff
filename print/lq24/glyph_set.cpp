#include "print/lq24/glyph_set.h"

namespace kin::lq24 {

// STUB: to be drawn.
const GlyphSet& glyph_set() {
  static const GlyphSet set{};
  return set;
}

}  // namespace kin::lq24
