// Round's arithmetic: a number rounded to a count of decimals, ties to even, judged exactly.
#pragma once

#include <QtGlobal>

namespace vbs {

// x rounded to `digits` decimals (digits >= 0), halves to the even neighbour. The tie is
// decided on the double's exact binary value, so 2.675 (just below 2.675 in binary) gives 2.67
// and 5285656.5874 gives 5285656.59 whatever its magnitude. The result is the double nearest the
// rounded decimal; infinities, NaN and values without digits at that place come back unchanged.
double roundHalfEven(double x, int digits);

// A Currency count of ten-thousandths rounded to `digits` decimals (four or more leave it as it
// is), halves to even, on the integer count. False when the result leaves the Currency range.
bool roundCurrencyHalfEven(qint64 count, int digits, qint64& out);

} // namespace vbs
