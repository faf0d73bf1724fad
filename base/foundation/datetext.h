#pragma once
// Dates as the system shows them and as users type them.

#include "platform/core/datetime.h"

#include <QString>

// A month of a year (an accounting period).
struct CSimpleDate {
    LONG Month = 1; // 1 to 12
    LONG Year = 0;
    bool Flag = false; // the caller's mark (a payroll period: closed)
    void Back(int n); // n months back; n of 0 or less changes nothing
};

// "dd/mm/yyyy", with " hh:nn:ss" when the date has a time, "hh:nn:ss" for a time of day
// alone; empty for a date that is not valid or whose value is 0 (no date given).
QString extFormatDateTime(const COleDateTime& date);

// The date in a format of tokens: dd mm yy yyyy hh nn ss, mmm (short month name) and mmmm
// (month name; genitive after a "dd"). A format beginning with "(ru)", "(ua)" or "(en)" takes
// the names of that language. Runs of other Latin letters and all other characters are copied.
QString extFormatDateTimeFormat(const QString& format, const COleDateTime& date);

// Reads a typed date: day, then month, then year, each ended by one of "/\.,:;-=|"; what is
// not typed comes from the base date, and so does the time of day. Two-digit years below 50
// are 20xx, others 19xx; the year must be 1900 to 2099. An empty text gives the valid date 0
// (no date). False, and the result untouched, for a text that cannot be a date; true with an
// invalid result for a day that the month does not have (31 February).
bool analizeDate(const QString& text, COleDateTime& result, const COleDateTime& base);

// The date at midnight of its day (a date that is not valid stays as it is).
void extTrimTime(COleDateTime& date);
