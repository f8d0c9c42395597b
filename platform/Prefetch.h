#pragma once

// Asks the processor to bring the memory at an address into its caches ahead
// of a read, where a walk knows what it will read a few steps later. A hint
// only: any address may be given, null included.
inline void PrefetchObject(const void *address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}
