#pragma once
// The order of account codes wherever accounts are listed: the chart's tree and the searches
// that pick lists show. The procedures sort their rows with it; SQL cannot.
// A code is read as runs of digits and runs of other characters; digit runs compare as
// numbers ("10.2" before "10.10", "9" before "010"), other runs as text without regard to
// case. Codes of equal value ("01" and "001") fall back to their plain text so that the order
// is total. Off-balance accounts come after every balance account, as a chart lists them.

#include <QString>

// Below zero when a comes first, zero for the same code, above zero when b comes first.
int extCompareAccountCodes(const QString& a, const QString& b);

// The same order with the off-balance accounts last.
int extCompareAccounts(bool aOffBalance, const QString& a, bool bOffBalance, const QString& b);
