#pragma once

#include <cstddef>

// Memory the program frees stays in the process for what it allocates next,
// instead of going back to the system as soon as a large block is freed (the
// C library's habit for blocks above 128 KiB, and for the free end of its
// heap). A page the system hands out anew costs a fault at its first touch,
// tens of microseconds each on a busy virtual machine: the 8 MB back buffer
// of a new 1920 x 1080 sheet control, or the 14 MB of records of a bound
// table of 100,000 rows, then cost more to touch than to fill. Kept, the
// next control or dataset writes into pages that are mapped already.
//
// What is kept is bounded, for a designer that stays open all day: the free
// end of a heap goes back, but for a small pad, once a large block freed
// leaves it beyond FreedMemoryKept (after a large import, say), and a single
// block larger than that goes back when it is freed. The threads allocate
// from at most MemoryArenas heaps, each under that rule: the workers of
// platform/ParallelFor.h share them rather than each keeping a peak of its
// own. Free room between blocks still in use stays, as always.
//
// The program's start asks for it once, before its windows are made.
constexpr std::size_t FreedMemoryKept = std::size_t(32) << 20;
constexpr int MemoryArenas = 4;
void KeepFreedMemoryForReuse();
