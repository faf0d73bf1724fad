#pragma once
// Money times money and money divided by money (quantity times price, sum divided by quantity),
// and the netting of a debit and a credit amount into one side.

#include "platform/core/currency.h"

// The product of the counts divided by 10000, truncated toward zero, valid (a null operand
// counts as 0). A product of counts that leaves the 64-bit range, or an invalid operand, gives
// an invalid result (never a wrapped value).
COleCurrency operator*(const COleCurrency& a, const COleCurrency& b);

// Through doubles, as the automation conversion does: a / b rounded to four decimals (half to
// even). A quotient that money cannot hold (division by zero among them) gives an invalid result.
COleCurrency operator/(const COleCurrency& a, const COleCurrency& b);

// Nets the two amounts into one side: debit - credit goes to the debit when it is not negative,
// else its magnitude goes to the credit; the other side's count becomes 0 (its status stays).
void extCollapseCurrency(COleCurrency& debit, COleCurrency& credit);
