#pragma once

// A figure a benchmark is held to, printed beside the figure with whether
// this run met it: a run that misses its target says so, whatever the
// figure's own line looks like.

#include <cstdio>
#include <string>

struct TTarget
{
    enum TBound { AtMost, Under, AtLeast };
    TBound Bound = AtMost;
    double Limit = 0;
    const char *Unit = ""; // written right after the limit: " ms", "x"

    // A figure that could not be taken (not a number) meets no target.
    bool MetBy(double figure) const
    {
        switch (Bound) {
        case AtMost:
            return figure <= Limit;
        case Under:
            return figure < Limit;
        case AtLeast:
            return figure >= Limit;
        }
        return false;
    }

    // "met" or "not met", for a table whose heading names the target.
    const char *Met(double figure) const { return MetBy(figure) ? "met" : "not met"; }

    // "target 1.3 at most", "target under 10 ms".
    std::string Text() const
    {
        char text[80];
        switch (Bound) {
        case AtMost:
            std::snprintf(text, sizeof text, "target %g%s at most", Limit, Unit);
            break;
        case Under:
            std::snprintf(text, sizeof text, "target under %g%s", Limit, Unit);
            break;
        case AtLeast:
            std::snprintf(text, sizeof text, "target %g%s at least", Limit, Unit);
            break;
        }
        return text;
    }

    // "target 1.3 at most: met", "target under 10 ms: not met".
    std::string Verdict(double figure) const { return Text() + ": " + Met(figure); }
};
