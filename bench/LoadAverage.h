#pragma once

// The machine's load when a benchmark ran: its times mean little without it
// on a machine shared with other work.

#include <cstdio>
#include <string>

// "27.36 29.08 29.47 (1, 5, 15 minutes)", or "unknown".
inline std::string LoadAverage()
{
    FILE *file = std::fopen("/proc/loadavg", "r");
    if (!file)
        return "unknown";
    double minute = 0, five = 0, fifteen = 0;
    const bool read = std::fscanf(file, "%lf %lf %lf", &minute, &five, &fifteen) == 3;
    std::fclose(file);
    if (!read)
        return "unknown";
    char text[80];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f (1, 5, 15 minutes)", minute, five, fifteen);
    return text;
}
