/*
 * Turns a short family notation into report text, runs that text through the report reader and the
 * layout steps, and prints the resulting slots as one line that a test can compare. The parser
 * writes a person's line as soon as the name is read, so parents come out ahead of their children.
 * Surnames tie the notation to the rendered slots, because the other details on the generated
 * lines are fixed.
 */
#include "testing/layout.h"

#include <cctype>
#include <stdexcept>

#include "layout/connectors.h"
#include "report/read_report.h"
#include "testing/fake_platform.h"

namespace kin::fakes {

namespace {

std::string indent(int g) {
  std::string s = " ";
  for (int i = 0; i < g; ++i) s += "|  ";
  return s;
}

// Recursive descent with one node() call per descendant: "R+S(A)+T" yields the lines of R, S, A
// and T in that order. It keeps only a view, so the text must outlive the parser.
class FamilyParser {
 public:
  explicit FamilyParser(std::string_view text) : text_(text) {}

  std::string parse() {
    node(0);
    skip_blanks();
    if (pos_ != text_.size()) throw std::invalid_argument("trailing text in family");
    return out_;
  }

 private:
  void skip_blanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  std::string name() {
    skip_blanks();
    size_t start = pos_;
    while (pos_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (start == pos_) throw std::invalid_argument("name expected in family");
    return std::string(text_.substr(start, pos_ - start));
  }

  // Blanks are not skipped before '+', so a spouse must touch the name or parenthesis it follows;
  // "R +S" ends in an exception.
  void spouses(int g) {
    while (pos_ < text_.size() && text_[pos_] == '+') {
      ++pos_;
      out_ += spouse_line(g, name());
    }
  }

  void node(int g) {
    out_ += person_line(g, name());
    spouses(g);
    if (pos_ < text_.size() && text_[pos_] == '(') {
      ++pos_;
      for (skip_blanks(); pos_ < text_.size() && text_[pos_] != ')'; skip_blanks()) node(g + 1);
      if (pos_ == text_.size()) throw std::invalid_argument("missing ')' in family");
      ++pos_;
      spouses(g);
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string out_;
};

const char* kind_name(int16_t kind) {
  switch (kind) {
    case EMPTY: return "-";
    case JOIN_MIDDLE: return "JM";
    case JOIN_FIRST: return "JF";
    case JOIN_LAST: return "JL";
    case PASS_THROUGH: return "PT";
    case ONLY_CHILD: return "OC";
    case LINE_START: return "LS";
    case LINE_END: return "LE";
    default: return "??";
  }
}

}  // namespace

// Generation 0 gets neither bar nor number; generation 1 with surname A gives " |  1-A, Ida (#2)
// b. 1850."
std::string person_line(int g, const std::string& surname) {
  if (g == 0) return " " + surname + ", Anna (#1) b. 1801.\n";
  return indent(g) + std::to_string(g) + "-" + surname + ", Ida (#2) b. 1850.\n";
}

std::string spouse_line(int g, const std::string& surname) {
  return indent(g) + "sp-" + surname + ", Jacob (#3)\n";
}

std::string report_of(std::string_view family) {
  return "        HEARTH LINE  Descendants\n"
         "        ==========================\n"
         "\n" +
         FamilyParser(family).parse();
}

// Returns null when the reader reports an error. Connectors are classified from the assigned slots
// before they are extended.
std::unique_ptr<Layout> lay_out(const std::string& report, bool connectors) {
  auto l = std::make_unique<Layout>();
  FakePlatform fake;
  MemorySource in(report);
  if (read_report(in, l->people) != 0) return nullptr;
  clear_slot_table(l->slots);
  assign_slots(l->people, l->slots);
  if (connectors) {
    classify_connectors(l->people, l->slots);
    extend_connectors(l->slots);
  }
  // Copied out because the fake platform ends with this call.
  l->console = fake.console.output;
  return l;
}

std::string render(const PersonTable& t, const SlotTable& s) {
  std::string out;
  for (int g = 0; g < GENERATIONS; ++g)
    for (int u = 0; u < MAX_PEOPLE; ++u) {
      const Slot& slot = s.slot[g][u];
      if (slot.person == EMPTY && slot.kind == NO_CONNECTOR) continue;
      std::string who = "-";
      // An index outside 0..last_person is shown as "#" and its number, so a bad slot is visible
      // without reading beyond the records in use.
      if (slot.person != EMPTY)
        who = slot.person >= 0 && slot.person <= t.last_person ? t.person[slot.person].surname
                                                                : "#" + std::to_string(slot.person);
      if (!out.empty()) out += ' ';
      out += std::to_string(g) + "." + std::to_string(u) + "=" + who + "/" + kind_name(slot.kind);
    }
  return out;
}

}  // namespace kin::fakes
