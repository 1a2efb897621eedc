// What differs from one processor to the next, behind one small header per architecture: the
// status flags of the double unit, saving and restoring every status flag, 128-bit integer
// steps, a cycle counter for short waits, and the vector units that hot loops are built for.
// Each header gives the same names in lab::processor; this one picks the header for the target.
#pragma once

#if defined(__x86_64__)
#include "common/processor/x86_64.h"
#elif defined(__aarch64__)
#include "common/processor/aarch64.h"
#else
#include "common/processor/portable.h"
#endif
