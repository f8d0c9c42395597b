#pragma once

// The "application starting" cursor (an arrow with an hourglass) while a
// sort, grouping or filtering pass runs; the cursor before it comes back
// when the scope ends, also when an exception leaves it. Nothing without a
// graphical application.
class TBusyCursor
{
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;

private:
    bool m_set = false;
};
