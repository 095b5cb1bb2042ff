#include "report/read_report.h"

namespace kin {

// STUB: to be written.
void read_report(ByteSource&, PersonTable& table) { clear_person_table(table); }

}  // namespace kin
