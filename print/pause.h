// The keyboard poll of the band printers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "print/printer_stream.h"

namespace kin {

// If a key is waiting on the console: shows "Press ESC to quit, any other key to resume:\n",
// reads the interrupting key and the answer; on ESC sends the build's cancel
// bytes, shows "Printing cancelled\n" and ends the program with exit code 0
// (the printer stream flushed first). Any other answer returns.
void check_pause(Console& keys, PrinterStream& out, const uint8_t* cancel, size_t cancel_size);

}  // namespace kin
