#pragma once
// Rows added to a table of an HTML document through the document's object model, late bound: any
// object that answers the table's members (insertRow; a row's insertCell, id and style; a cell's
// innerHTML, width, align, noWrap and style) takes them.

#include "platform/core/unknown.h"

#include <QString>

#include <vector>

struct HtmlTableCell {
    QString html; // put in as inner HTML
    long width = 0; // 0: not set
    bool right = false; // aligned right and not wrapping
    QString color; // the style's colour; empty: not set
};

struct HtmlTableRow {
    QString id;
    QString background; // the style's background colour; empty: not set
    std::vector<HtmlTableCell> cells;
};

// Appends the row at the end of the table; false at the first call the table, the row or a cell
// refused (what was added so far stays).
bool AppendHtmlTableRow(IDispatch* table, const HtmlTableRow& row);
