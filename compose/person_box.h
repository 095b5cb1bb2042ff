// The person box: the outline, the stubs to the connectors and the text
// lines of one person and their spouses.
#pragma once

#include <cstdint>

#include "compose/text_line.h"
#include "compose/unit_grid.h"
#include "report/person_table.h"

namespace kin {

// Base column of generation g: 60 - 10g.
constexpr int base_column(int g) { return 60 - 10 * g; }

// Copies the 27 characters of `line` into cell rows 3..29 of `column`, each
// as tile_of_text_byte lays it.
void lay_text_line(UnitGrid& grid, int column, const TextLine& line);

// Draws person p's box at the columns of generation g (0..6). Reads the
// table through the family queries.
void compose_person_box(UnitGrid& grid, const PersonTable& t, int16_t g, int16_t p);

}  // namespace kin
