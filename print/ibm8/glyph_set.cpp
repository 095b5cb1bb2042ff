#include "print/ibm8/glyph_set.h"

namespace kin::ibm8 {

// STUB: to be drawn.
const GlyphSet& glyph_set() {
  static const GlyphSet set{};
  return set;
}

}  // namespace kin::ibm8
