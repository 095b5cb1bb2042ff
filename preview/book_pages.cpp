/*
 * Draws a book's text with cairo: the overview with its tree of charts, the name index, and the
 * notes at the foot of a chart's page. The overview and the index share TextPages, which brackets
 * each page between begin and end and sets the scale so that positions are in inches. Both keep a
 * running position in their list, fill a page down to the bottom margin and carry on from there on
 * the next. Text is measured in the font currently set, so the font has to be chosen before any
 * fitting.
 */
#include "preview/book_pages.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace kin::preview {

namespace {

constexpr const char* FACE = "sans-serif";
constexpr double NOTE_SIZE = 0.1;     // inches: a note's font size
constexpr double NOTE_LINE = 0.135;   // and its line's height
constexpr double TITLE_SIZE = 0.22;
constexpr double HEADING_SIZE = 0.15;
constexpr double BODY_SIZE = 0.115;
constexpr double BODY_LINE = 0.17;
constexpr double INDEX_SIZE = 0.1;
constexpr double INDEX_LINE = 0.142;
constexpr double INDEX_COLUMN = 3.6;  // inches a column of the index takes at least
constexpr double GAP = 0.25;          // between columns
constexpr double INDENT = 0.3;        // a level of the tree of charts

double text_width(cairo_t* cr, const std::string& s) {
  cairo_text_extents_t e;
  // The advance, unlike the ink's width, counts spaces at the ends, so it tells where following
  // text may start.
  cairo_text_extents(cr, s.c_str(), &e);
  return e.x_advance;
}

// The text cut to `w` wide (at a character's start, with an ellipsis).
std::string fitted(cairo_t* cr, const std::string& s, double w) {
  if (text_width(cr, s) <= w) return s;
  std::string t = s;
  while (!t.empty()) {
    do {
      t.pop_back();
    } while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80);
    if (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0xC0) t.pop_back();
    if (text_width(cr, t + "\u2026") <= w) return t + "\u2026";
  }
  // Reached when not even the ellipsis alone fits; the result is then empty.
  return t;
}

void font(cairo_t* cr, double size, bool bold = false) {
  cairo_select_font_face(cr, FACE, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

void show(cairo_t* cr, double x, double y, const std::string& s) {
  // y is the baseline, not the top of the letters, so callers first go down by a line or a font
  // size.
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, s.c_str());
}

// Pages of text, portrait, in inches: each begun and ended in turn.
class TextPages {
 public:
  TextPages(cairo_t* cr, cairo_surface_t* pdf, const PageSize& page, double margin)
      : cr_(cr),
        pdf_(pdf),
        w_(std::min(page.width, page.height)),
        h_(std::max(page.width, page.height)),
        margin_(margin) {}

  void begin() {
    // A PDF surface takes its size in points, and it must be set before anything is drawn on the
    // page.
    cairo_pdf_surface_set_size(pdf_, w_ * 72, h_ * 72);
    // Undone in end. Without the pair, the scale by 72 would multiply from page to page.
    cairo_save(cr_);
    cairo_scale(cr_, 72, 72);
    cairo_set_source_rgb(cr_, 0, 0, 0);
  }
  bool end() {
    cairo_restore(cr_);
    cairo_show_page(cr_);
    // Cairo's errors stick to the context, so this one check covers all the drawing on the page.
    return cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
  }
  double left() const { return margin_; }
  double top() const { return margin_; }
  double width() const { return w_ - 2 * margin_; }
  double bottom() const { return h_ - margin_; }
  cairo_t* cr() const { return cr_; }

 private:
  cairo_t* cr_;
  cairo_surface_t* pdf_;
  double w_, h_, margin_;
};

// Each chart's depth in the tree of charts (the first at 0).
std::vector<int> depths(const std::vector<BookChart>& charts) {
  std::vector<int> d(charts.size(), 0);
  for (size_t i = 0; i < charts.size(); ++i) {
    const int from = charts[i].from_chart;
    // from counts from 1, so the test lets through only charts listed earlier, whose depth is
    // already settled. Parents 0, 1, 2, 1 give depths 0, 1, 2, 1; a chart that names itself or a
    // later one stays at 0.
    if (from >= 1 && static_cast<size_t>(from) <= i) d[i] = d[static_cast<size_t>(from - 1)] + 1;
  }
  return d;
}

// One chart's line of the tree: its number, its branches, where it hangs.
void chart_line(TextPages& p, const BookChart& c, size_t number, int depth, double y) {
  cairo_t* cr = p.cr();
  // Deeper levels stop at 2.4 inches of indent, which leaves room for the text.
  const double x = p.left() + INDENT * std::min(depth, 8);
  if (depth > 0) {
    // The stub from the line that comes down from its parent.
    cairo_set_line_width(cr, 0.01);
    // Goes down 0.2 inches left of the label, then right at about the middle of the letters,
    // ending 0.04 short of the label.
    cairo_move_to(cr, x - INDENT + 0.1, y - BODY_LINE * 0.9);
    cairo_line_to(cr, x - INDENT + 0.1, y - BODY_SIZE * 0.35);
    cairo_line_to(cr, x - 0.04, y - BODY_SIZE * 0.35);
    cairo_stroke(cr);
  }
  font(cr, BODY_SIZE, true);
  const std::string head = "Chart " + std::to_string(number);
  show(cr, x, y, head);
  // The least width of 0.65 lines up the texts after short numbers. The heading is measured here
  // while the bold font is still set.
  const double after = x + std::max(0.65, text_width(cr, head) + 0.1);
  font(cr, BODY_SIZE);
  std::string rest = c.branches;
  if (!c.hangs.empty()) rest += "; from " + c.hangs;
  rest += "; " + std::to_string(c.boxes) + (c.boxes == 1 ? " box, " : " boxes, ") + std::to_string(c.pages) +
          (c.pages == 1 ? " sheet" : " sheets");
  show(cr, after, y, fitted(cr, rest, p.left() + p.width() - after));
}

}  // namespace

void draw_notes(cairo_t* cr, const std::vector<const char*>& lines, double x, double y, double w, double h) {
  // No lines would make no columns, and the width below is divided by their number.
  if (lines.empty()) return;
  // Sizes follow the band's height: a band 0.225 high gives 0.5, so font and line height are
  // halved in the page's units.
  const double k = h / NOTES_BAND;  // the band's size in the page's units
  const double line = NOTE_LINE * k;
  // Line height scales with the band, so the quotient is about 3.33 and a column holds three
  // lines. Seven notes then take three columns.
  const auto per_column = std::max<size_t>(1, static_cast<size_t>(h / line));
  const size_t columns = (lines.size() + per_column - 1) / per_column;
  const double cw = w / static_cast<double>(columns);
  cairo_save(cr);
  cairo_scale(cr, 72, 72);
  font(cr, NOTE_SIZE * k);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    const double cx = x + cw * static_cast<double>(i / per_column);
    const double cy = y + line * static_cast<double>(i % per_column + 1);
    show(cr, cx, cy, fitted(cr, lines[i], cw - 0.1 * k));
  }
  cairo_restore(cr);
}

bool draw_overview(cairo_t* cr, cairo_surface_t* pdf, const BookContents& book, const PageSize& page,
                   double margin, int* pages) {
  TextPages p(cr, pdf, page, margin);
  const std::vector<int> depth = depths(book.charts);
  size_t next = 0;
  bool first = true;
  // The first page is drawn even without charts, for the title and summary.
  while (first || next < book.charts.size()) {
    p.begin();
    double y = p.top() + TITLE_SIZE;
    if (first) {
      font(cr, TITLE_SIZE, true);
      show(cr, p.left(), y, fitted(cr, book.title, p.width()));
      y += BODY_LINE * 1.5;
      font(cr, BODY_SIZE);
      show(cr, p.left(), y, book.summary);
      y += BODY_LINE * 2;
      font(cr, HEADING_SIZE, true);
      show(cr, p.left(), y, "The charts and how they join");
      y += BODY_LINE * 1.5;
    }
    first = false;
    // next outlives the page, so a chart that finds no room here opens the following one.
    for (; next < book.charts.size() && y <= p.bottom(); ++next, y += BODY_LINE) {
      chart_line(p, book.charts[next], next + 1, depth[next], y);
    }
    ++*pages;
    if (!p.end()) return false;
  }
  return true;
}

bool draw_index(cairo_t* cr, cairo_surface_t* pdf, const std::vector<IndexEntry>& index, const PageSize& page,
                double margin, int* pages) {
  TextPages p(cr, pdf, page, margin);
  // Each column needs its width and a gap, except the last, hence the gap added to the page's
  // width. 7.5 inches of text width give 7.75 / 3.85, so two columns, each widened to 3.625.
  const int columns = std::max(1, static_cast<int>((p.width() + GAP) / (INDEX_COLUMN + GAP)));
  const double cw = (p.width() - GAP * (columns - 1)) / columns;
  size_t next = 0;
  bool first = true;
  // An empty index draws no page and still succeeds.
  while (next < index.size()) {
    p.begin();
    double top = p.top() + HEADING_SIZE;
    if (first) {
      font(cr, HEADING_SIZE * 1.3, true);
      show(cr, p.left(), top, "Index of names");
      top += BODY_LINE * 1.5;
    }
    first = false;
    // Set again on every page, since end restores the state saved before the font was chosen.
    font(cr, INDEX_SIZE);
    // Three columns of their own: the name, the years, where it stands.
    const double where_w = text_width(cr, "chart 00, sheet 00");
    const double years_w = text_width(cr, "0000-0000") + 0.12;
    for (int c = 0; c < columns && next < index.size(); ++c) {
      const double x = p.left() + (cw + GAP) * c;
      // Laid out from the right edge: the place and the years get fixed widths, and the name is
      // cut to what remains.
      const double where_x = x + cw - where_w;
      const double years_x = where_x - years_w;
      // Entries run down one column before the next begins, as both loops advance the same next.
      for (double y = top; y <= p.bottom() && next < index.size(); y += INDEX_LINE, ++next) {
        const IndexEntry& e = index[next];
        show(cr, x, y, fitted(cr, e.name, years_x - x - 0.08));
        show(cr, years_x, y, e.years);
        show(cr, where_x, y, fitted(cr, e.where, x + cw - where_x));
      }
    }
    ++*pages;
    if (!p.end()) return false;
  }
  return true;
}

}  // namespace kin::preview
