#pragma once
// Texts of the report automation, the saved report files and the intranet pages (language
// library). Each has an English fallback for a program run without its resource libraries.

#include <QString>

enum : unsigned {
    IDS_REP_UNKNOWN_KIND = 46260,    // %1: the name given
    IDS_REP_BAD_DATE = 46261,        // %1: parameter, %2: value
    IDS_REP_BAD_NUMBER = 46262,      // %1: parameter, %2: value
    IDS_REP_BAD_FLAG = 46263,        // %1: parameter, %2: value
    IDS_REP_BAD_PERIOD = 46264,      // %1, %2: the first and last days
    IDS_REP_INDEX_TITLE = 46265,
    IDS_REP_FORM_LABELS = 46266,     // "|"-separated: report, from, to, account, build
    IDS_REP_NOT_BUILT = 46267,       // the heading of a page that failed
    IDS_REP_CANNOT_WRITE = 46268,    // %1: the file
    IDS_REP_BAD_FORMAT = 46269,      // %1: the file
    IDS_REP_BAD_FILE = 46270,        // %1: the file
    IDS_REP_BAD_INDEX = 46272,       // %1, %2: the row and column asked for
    IDS_REP_NEEDS_ACCOUNT = 46273,   // %1: the report's title, %2: the parameter
};

// The text of `id`, or `fallback` when the language library has none.
QString repText(unsigned id, const char* fallback);
