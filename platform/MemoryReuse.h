#pragma once

// Memory the program frees stays in the process for what it allocates next,
// instead of going back to the system as soon as a large block is freed (the
// C library's habit for blocks above 128 KiB, and for the free end of its
// heap). A page the system hands out anew costs a fault at its first touch,
// tens of microseconds each on a busy virtual machine: the 8 MB back buffer
// of a new 1920 x 1080 sheet control, or the 14 MB of records of a bound
// table of 100,000 rows, then cost more to touch than to fill. Kept, the
// next control or dataset writes into pages that are mapped already.
//
// The program's start asks for it once, before its windows are made. What a
// process keeps so is never more than it once used at the same time; a
// single block larger than 32 MiB still goes back when it is freed.
void KeepFreedMemoryForReuse();
