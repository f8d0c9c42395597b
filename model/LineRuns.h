#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <vector>

// Per-line arrays (a sheet axis, the row records, the cell slots) changed in
// runs, so that a change of a million lines lets the windows answer between
// runs while its cost stays linear in what it moves.

// Opens count places at index of a per-line array, for lines inserted there:
// the array takes the room for them in one allocation (and an eighth more,
// as ReserveLinesWithRoom gives), grows into it and moves what lies behind
// index along from its far end, at most `run` elements at a time, and step
// hears each run's count. The places opened hold elements moved out of them
// or value-initialised ones, for the caller to fill. Linear in the elements
// moved and added, whatever the run; only the elements already there move
// in one piece, when the room has to be taken.
template <class T, class F>
void OpenPlacesInRuns(std::vector<T> &array, std::size_t index, std::size_t count, std::size_t run, F &&step)
{
    const std::size_t old = array.size();
    if (array.capacity() < old + count)
        array.reserve(old + count + (old + count) / 8);
    // The new elements are made a run at a time: a million lines' worth of
    // fresh memory takes a while to be touched.
    for (std::size_t size = old; size < old + count;) {
        const std::size_t n = std::min(old + count - size, run);
        array.resize(size + n);
        step(qint64(n));
        size += n;
    }
    for (std::size_t end = old; end > index;) {
        const std::size_t begin = end - std::min(end - index, run);
        std::move_backward(array.begin() + std::ptrdiff_t(begin), array.begin() + std::ptrdiff_t(end),
                           array.begin() + std::ptrdiff_t(end + count));
        step(qint64(end - begin));
        end = begin;
    }
}

// Fills count elements from index with value, at most `run` at a time, step
// hearing each run's count.
template <class T, class F>
void FillInRuns(std::vector<T> &array, std::size_t index, std::size_t count, const T &value, std::size_t run, F &&step)
{
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(count - done, run);
        std::fill_n(array.begin() + std::ptrdiff_t(index + done), n, value);
        step(qint64(n));
        done += n;
    }
}
