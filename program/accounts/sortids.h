#pragma once
// The in-place sort of a collection's ids: a quicksort whose pivot is the first of its range,
// the left index stopping at the first key greater than the pivot's and the right one at the
// first key not greater. It needs no consistent order: a key that cannot be compared (a record
// gone from its cache) answers "not less" both ways and the sort still ends.

#include <functional>
#include <utility>
#include <vector>

template <class Id>
void SortIds(std::vector<Id>& ids, const std::function<bool(Id, Id)>& less)
{
    const std::function<void(long, long)> sort = [&](long lo, long hi) {
        while (lo < hi) {
            const Id pivot = ids[size_t(lo)];
            long i = lo + 1, j = hi;
            for (;;) {
                while (i <= hi && !less(pivot, ids[size_t(i)]))
                    ++i;
                while (less(pivot, ids[size_t(j)]))
                    --j;
                if (i >= j)
                    break;
                std::swap(ids[size_t(i)], ids[size_t(j)]);
            }
            std::swap(ids[size_t(lo)], ids[size_t(j)]);
            // The smaller part by recursion, the larger one in this loop.
            if (j - lo < hi - j) {
                sort(lo, j - 1);
                lo = j + 1;
            } else {
                sort(j + 1, hi);
                hi = j - 1;
            }
        }
    };
    sort(0, long(ids.size()) - 1);
}
