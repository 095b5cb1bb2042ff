#include "compose/text_line.h"

namespace kin {

// STUBS: to be written.
void make_name_line(const Person&, TextLine& out) { out = TextLine{}; }
void make_date_line(Person&, TextLine& out) { out = TextLine{}; }
void center_line(TextLine&) {}
char fold_char(unsigned char c) { return static_cast<char>(c); }

}  // namespace kin
