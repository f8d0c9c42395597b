#pragma once

// The process's resident memory as the kernel counts it, for the benchmarks
// that print what a read or an import costs in memory.

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); -1 without it.
inline long long StatusKilobytes(const char *field)
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::atoll(line + length + 1);
            break;
        }
    }
    std::fclose(status);
    return value;
}

// Starts the peak of resident memory (VmHWM) afresh; false where the kernel
// does not offer it.
inline bool ResetResidentPeak()
{
    FILE *refs = std::fopen("/proc/self/clear_refs", "w");
    if (!refs)
        return false;
    const bool written = std::fputs("5", refs) >= 0;
    return std::fclose(refs) == 0 && written;
}
