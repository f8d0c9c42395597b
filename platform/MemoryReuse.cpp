#include "platform/MemoryReuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Blocks up to the largest threshold the library takes come from its
    // heaps, whose freed room is handed out again; setting it also ends the
    // library's own raising of the threshold block by block.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // The free end of a heap goes back only beyond this.
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
}
