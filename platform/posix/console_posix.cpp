#include "platform/posix/posix.h"
// STUB
