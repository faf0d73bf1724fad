#pragma once
// The texts of the common-controls library, kept in the language resource libraries.

#include <QString>

enum : unsigned {
    IDS_CM_MONTHS = 46100, // the twelve month names, '|'-separated
    IDS_CM_QUARTER = 46101, // "%1 quarter %2"
    IDS_CM_HALF = 46102,
    IDS_CM_NINE_MONTHS = 46103,
    IDS_CM_YEAR = 46104,
    IDS_CM_LAST_DAYS = 46105,
    IDS_CM_ALL_DATA = 46106,
    IDS_CM_PERIOD_TITLE = 46110, // the period dialog's caption
    IDS_CM_PERIOD_KINDS = 46111, // the kinds the dialog offers, '|'-separated, in CPeriod::Kind order
    IDS_CM_PERIOD_LABELS = 46112, // "Kind|Year|Number|Days|From|To"
    IDS_CM_PAGE_TITLE = 46113, // the page set-up dialog's caption
    IDS_CM_PAGE_LABELS = 46114, // "Portrait|Landscape|Left|Top|Right|Bottom (mm)"
    // Help strings of the library's automation objects in their type information, which is built
    // once for the process after the language library is loaded.
    IDS_CM_ASSISTANT_VISIBLE = 49840,
    IDS_CM_ASSISTANT_CAPTION = 49841,
    IDS_CM_ASSISTANT_NAVIGATE = 49842,
    IDS_CM_ASSISTANT_SHOW_HTML = 49843,
    IDS_CM_PATTERN_CLASS = 49844,
    IDS_CM_MAP_CLASS = 49845,
    IDS_CM_ASSISTANT_CLASS = 49846,
    IDS_CM_HYPERLINK_CLASS = 49847,
    IDS_CM_METER_CLASS = 49848,
    IDS_CM_PATTERN_TEXT = 49849,
    IDS_CM_PATTERN_VARIANT = 49850,
    IDS_CM_PATTERN_FORMAT = 49851,
};

// The string of the language library; the id in brackets when it is missing, so that a gap in
// the resources shows rather than hides.
QString CmLoadString(unsigned id);
