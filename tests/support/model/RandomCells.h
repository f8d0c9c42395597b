#pragma once

#include <QString>

#include <iterator>
#include <random>

// Seeded choices for the tests that build random sheets and compare two
// ways of making them: the same seed makes the same sheet.
class Random
{
public:
    explicit Random(quint32 seed) : m_random(seed) {}
    int Below(int n) { return int(m_random() % quint32(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    std::mt19937 m_random;
};

// A cell text of the kinds sheets hold: empty, words, numbers, formulas,
// dates.
inline QString SomeText(Random &random)
{
    static const char16_t *const texts[] = {u"",   u"abc", u"12.5",        u"=A1+1", u"中文",
                                            u"-3", u"x y", u"=SUM(A1:B2)", u"0.000", u"2024-01-02"};
    return QString::fromUtf16(texts[random.Below(int(std::size(texts)))]);
}
