#pragma once
// The in-place sort of the collections' Sort: a quicksort on the id array and its keys side by
// side. The first of a range is the pivot; the left index stops at the first key greater than
// the pivot's, the right one at the first key not greater; the smaller part is sorted by
// recursion and the larger one by iteration. Equal keys do not keep their order.

#include "platform/core/types.h"

#include <utility>
#include <vector>

// `compare` answers below 0, 0 or above 0 as its first key is less than, equal to or greater
// than its second.
template <class Key, class Compare>
void QuickSortIds(std::vector<LONG>& ids, std::vector<Key>& keys, long lo, long hi, const Compare& compare)
{
    while (lo < hi) {
        long i = lo + 1, j = hi;
        for (;;) {
            while (i <= hi && compare(keys[size_t(i)], keys[size_t(lo)]) <= 0)
                ++i;
            while (compare(keys[size_t(j)], keys[size_t(lo)]) > 0)
                --j;
            if (i >= j)
                break;
            std::swap(ids[size_t(i)], ids[size_t(j)]);
            std::swap(keys[size_t(i)], keys[size_t(j)]);
        }
        std::swap(ids[size_t(lo)], ids[size_t(j)]);
        std::swap(keys[size_t(lo)], keys[size_t(j)]);
        if (j - lo < hi - j) {
            QuickSortIds(ids, keys, lo, j - 1, compare);
            lo = j + 1;
        } else {
            QuickSortIds(ids, keys, j + 1, hi, compare);
            hi = j - 1;
        }
    }
}

template <class Key, class Compare>
void QuickSortIds(std::vector<LONG>& ids, std::vector<Key>& keys, const Compare& compare)
{
    QuickSortIds(ids, keys, 0, long(ids.size()) - 1, compare);
}
