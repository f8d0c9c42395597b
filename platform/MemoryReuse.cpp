#include "platform/MemoryReuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Blocks up to the threshold come from the heaps, whose freed room is
    // handed out again; setting it also ends the library's own raising of
    // the threshold block by block.
    mallopt(M_MMAP_THRESHOLD, int(FreedMemoryKept));
    // The free end of a heap goes back, all but the library's small pad,
    // once it is larger than this: the heap of a worker thread as much as
    // the main one.
    mallopt(M_TRIM_THRESHOLD, int(FreedMemoryKept));
    // Every heap keeps a free end of its own, and the library would give
    // each thread one of its own (up to eight a core): few heaps keep what
    // they keep together within a few times the bound.
    mallopt(M_ARENA_MAX, MemoryArenas);
#endif
}
