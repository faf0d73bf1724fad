#pragma once
// Printing a sheet page: its page set-up (margins, header and footer, orientation, fit to one
// sheet of paper), the division of the page into printed pages by automatic and manual breaks
// with the print titles repeated on each, and the job that prints or previews them.

#include "platform/core/unknown.h"

#include <QRect>
#include <QString>

#include <memory>
#include <vector>

class CArchive;
class CSheetPage;
class CSheetView;
class QPainter;
class QPrinter;
class QWidget;

// The page set-up of one sheet page. Lengths in tenths of a millimetre.
struct CSheetPageSetup {
    int left = 200, top = 150, right = 100, bottom = 150;
    int headerDistance = 80, footerDistance = 80;
    // Three parts separated by "|" (left, centre, right); "&P" the page number, "&N" the page
    // count, "&A" the sheet's caption, "&F" the book's title.
    QString header, footer;
    int orientation = 1; // 1 portrait, 2 landscape, other: the printer's own
    bool fitToPage = false;

    // The set-up dialog; true when confirmed. `titles` shows the print titles ("1:2|A:C").
    bool Browse(QWidget* parent, const QString& titles);
};

// The page set-up in the page's stored record: a tag and its fields, or a zero DWORD for a page
// that never had one (books written before the set-up was stored have that too).
void WritePageSetup(CArchive& ar, const CSheetPageSetup* setup);
// Null for the zero DWORD (the defaults apply).
std::shared_ptr<CSheetPageSetup> ReadPageSetup(CArchive& ar);

// The page set-up a page keeps (made with the defaults on first use).
CSheetPageSetup& SheetPageSetup(CSheetPage& page);
// Its automation object for scripts (ISheet PageSetup), with a reference for the caller.
IDispatch* SheetPageSetupDispatch(CSheetPage& page);

// The printed pages of one sheet page.
class CSheetPrintLayout {
public:
    // Breaks for an area of `width` x `height` logical units (screen pixels) below the margins.
    void Compute(const CSheetPage& page, int width, int height);
    // Fit to page: one printed page for everything.
    void Single();
    int PageCount() const { return int(m_columnStarts.size() * m_rowStarts.size()); }
    // The cells of printed page n (from 1): pages run down first, then across.
    QRect PageRange(const CSheetPage& page, int n) const;

    std::vector<int> m_columnStarts;
    std::vector<int> m_rowStarts;
};

// The text of the print titles for the set-up dialog: rows "top:bottom" (from 1), columns by
// their header texts, joined by "|" ("1:2|A:C"; "|" without titles).
QString PrintTitlesText(const CSheetPage& page);

// Prints the view's current page on the printer; the number of pages printed (0: nothing, and
// a printer that could not start the job is reported to the user). A preview also shows the
// margins as lines.
int PrintSheet(CSheetView& view, QPrinter& printer, bool preview = false);
