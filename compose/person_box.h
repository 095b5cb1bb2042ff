// The person box and the connector pieces of one unit.
#pragma once

#include <cstdint>

#include "compose/text_line.h"
#include "compose/unit_grid.h"
#include "layout/connectors.h"
#include "report/person_table.h"

namespace kin {

// Base column of generation g: 60 - 10g.
constexpr int base_column(int g) { return 60 - 10 * g; }
// Connector column of generation g (1..6): 68 - 10g.
constexpr int connector_column(int g) { return 68 - 10 * g; }

// Copies the 27 characters of `line` into cell rows 3..29 of `column`,
// folding bytes 128..255 (fold_char).
void lay_text_line(UnitGrid& grid, int column, const TextLine& line);

// Draws person p's box at the columns of generation g (0..6). Reads the
// table through the family queries; building a date line cuts that person's
// events text (hence the non-const table).
void compose_person_box(UnitGrid& grid, PersonTable& t, int16_t g, int16_t p);

// Draws the unit's piece of the connector of generation g (1..6).
// Generation 0 ends the program through fatal_error(20).
void draw_connector(UnitGrid& grid, GapRow& gap, const GapShape& shape, int16_t g,
                    ConnectorKind kind);

// The runs of the sibling line (fatal_error 21 and 22 for generation 0).
void draw_line_to_previous_unit(UnitGrid& grid, int16_t g);
void draw_line_to_next_unit(UnitGrid& grid, GapRow& gap, const GapShape& shape, int16_t g);

}  // namespace kin
