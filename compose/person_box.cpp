#include "compose/person_box.h"

#include "layout/family.h"

namespace kin {

namespace {

constexpr int FIRST_TEXT_ROW = 3;
constexpr int BOX_TOP_ROW = 0;
constexpr int BOX_BOTTOM_ROW = 32;
constexpr int MIDDLE_ROW = 16;

constexpr TextLine MARRIED_LINE = {"           m.              "};

}  // namespace

void lay_text_line(UnitGrid& grid, int column, const TextLine& line) {
  if (column < 0 || column >= GRID_COLUMNS) return;
  for (int k = 0; k < TEXT_LINE_WIDTH; ++k) {
    // Control codes stay as they are (they print as line tiles), and so do
    // the letters; the hyphen byte prints as "-", other bytes as blanks.
    grid.at(column, FIRST_TEXT_ROW + k) = tile_of_text_byte(static_cast<unsigned char>(line.c[k]));
  }
}

void compose_person_box(UnitGrid& grid, const PersonTable& t, int16_t g, int16_t p) {
  if (g < 0 || g >= GENERATIONS) return;  // no columns of its own
  const int b = base_column(g);

  grid.at(b, BOX_TOP_ROW) = TILE_CORNER_TOP_LEFT;
  grid.at(b + 6, BOX_TOP_ROW) = TILE_CORNER_TOP_RIGHT;
  grid.at(b, BOX_BOTTOM_ROW) = TILE_CORNER_BOTTOM_LEFT;
  grid.at(b + 6, BOX_BOTTOM_ROW) = TILE_CORNER_BOTTOM_RIGHT;
  for (int c = b + 1; c <= b + 5; ++c) {
    grid.at(c, BOX_TOP_ROW) = TILE_HLINE;
    grid.at(c, BOX_BOTTOM_ROW) = TILE_HLINE;
  }
  for (int r = BOX_TOP_ROW + 1; r < BOX_BOTTOM_ROW; ++r) {
    grid.at(b, r) = TILE_VLINE_LEFT;
    grid.at(b + 6, r) = TILE_VLINE_RIGHT;
  }

  if (g != 0) grid.at(b + 7, MIDDLE_ROW) = TILE_HLINE;
  if (g < GENERATIONS - 1 && first_child(t, p) != NO_PERSON) grid.at(b - 1, MIDDLE_ROW) = TILE_HLINE;

  // The five lines share one buffer: each is laid before the next is built.
  TextLine line;
  make_name_line(t.person[p], line);
  lay_text_line(grid, b + 5, line);
  make_date_line(t.person[p], line);
  lay_text_line(grid, b + 4, line);

  const int16_t s = first_spouse(t, p);
  if (s == NO_PERSON) return;
  lay_text_line(grid, b + 3, MARRIED_LINE);
  make_name_line(t.person[s], line);
  lay_text_line(grid, b + 2, line);
  // A second spouse takes the place of the first spouse's dates.
  const int16_t second = second_spouse(t, p);
  if (second == NO_PERSON) {
    make_date_line(t.person[s], line);
  } else {
    make_name_line(t.person[second], line);
  }
  lay_text_line(grid, b + 1, line);
}

}  // namespace kin
