// The sheet view's cell commands of the designer: font effects, alignment, fill and text colours,
// borders, the font of the format bar, pictures, and the user button bar's design mode.
#include "base/ui/appdata.h"
#include "base/controls/zoombars.h"
#include "platform/ui/cmdtarget.h"
#include "platform/ui/modal.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetview.h"
#include "base/controls/flatbars.h"

namespace {

// The ids of each run must stay consecutive and in order: effect commands turn their offset into a
// bit number, alignment commands into an alignment counted from 1, border commands into a table
// index.
enum : UINT {
    ID_BORDER_FIRST = 33001,
    ID_BORDER_LAST = 33010,
    ID_BOLD = 33100,
    ID_UNDERLINE = 33102,
    ID_ALIGN_FIRST = 33110,
    ID_ALIGN_LAST = 33113,
    ID_BUTTON_DESIGN = 34044,
};

// The lines each border command draws or clears.
DWORD borderFlags(UINT id)
{
    // One entry for each of the ten border ids, in id order: 33003 picks the third, 0x1000003F.
    // The index is not checked, so the id must lie in the border range.
    static const DWORD flags[] = {0x20000000, 0x1000000F, 0x1000003F, 0x01, 0x04, 0x02, 0x08, 0x10, 0x20, 0x30};
    return flags[id - ID_BORDER_FIRST];
}

// An id refused here makes OnCellCommand return FALSE, and OnCmdMsg then offers it to its other
// handlers.
bool isCellCommand(UINT id)
{
    return (id >= ID_BORDER_FIRST && id <= ID_BORDER_LAST) || (id >= ID_BOLD && id <= ID_UNDERLINE)
           || (id >= ID_ALIGN_FIRST && id <= ID_BORDER_COLOUR) || id == ID_BUTTON_DESIGN || id == ID_FORMAT_CELLS
           || id == ID_FONT_DIALOG || (id >= ID_PICTURE_INSERT && id <= ID_PICTURE_PROPERTIES);
}

} // namespace

// Serves three kinds of call: the state of a command's item, the question whether a handler
// exists, and the command itself. TRUE ends the routing in OnCmdMsg, even where nothing was
// changed.
BOOL CSheetView::OnCellCommand(UINT nID, int nCode, void* pExtra)
{
    CSheetPage* page = GetPage();
    CSheetDoc* doc = GetDocument();
    if (!page || !doc || !isCellCommand(nID))
        return FALSE;
    const QRect rect = GetSelectionRect();
    const QPoint topLeft = rect.topLeft();
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra) {
        auto* ui = static_cast<CCmdUI*>(pExtra);
        if (nID >= ID_BOLD && nID <= ID_UNDERLINE) {
            ui->Enable(!IsEditing());
            // The distance from ID_BOLD is the bit number: ID_UNDERLINE, 2 away, tests the mask 4.
            const DWORD bit = DWORD(1) << (nID - ID_BOLD);
            ui->SetCheck((doc->GetCellFont(topLeft.x(), topLeft.y()).dwEffects & bit) ? 1 : 0);
        } else if (nID >= ID_ALIGN_FIRST && nID <= ID_ALIGN_LAST) {
            ui->Enable(!IsEditing());
            const CCell6* cell = page->GetCell(topLeft.x(), topLeft.y());
            // Alignments count from 1, so 33112 asks for 3. Where no cell exists, the first
            // alignment shows as checked.
            ui->SetCheck(cell ? cell->CheckAlign(int(nID - ID_ALIGN_FIRST + 1)) : nID == ID_ALIGN_FIRST);
        } else if (nID == ID_BUTTON_DESIGN) {
            ui->Enable(doc->m_bEditMode);
            ui->SetCheck(m_bButtonDesign ? 1 : 0);
        } else if (nID == ID_PICTURE_INSERT) {
            ui->Enable(!page->HasPicture());
        } else if (nID == ID_PICTURE_DELETE || nID == ID_PICTURE_PROPERTIES) {
            ui->Enable(page->HasPicture());
        } else {
            ui->Enable(TRUE);
        }
        return TRUE;
    }
    if (nCode == CN_COMMAND && pExtra)
        return TRUE; // only asked whether the command has a handler
    if (nCode != CN_COMMAND)
        return FALSE;
    const CAppData* app = extGetAppData();
    if (nID == ID_BUTTON_DESIGN) {
        if (doc->m_bEditMode)
            SetButtonDesign(!m_bButtonDesign);
        return TRUE;
    }
    if (nID >= ID_PICTURE_INSERT && nID <= ID_PICTURE_PROPERTIES) {
        OnPictureCommand(nID);
        return TRUE;
    }
    if (nID == ID_FORMAT_CELLS || nID == ID_FONT_DIALOG) {
        OnFormatCells(nID == ID_FONT_DIALOG);
        return TRUE;
    }
    // Cells are changed from here on, so an empty selection ends the command; the border colour id
    // changes no cell either.
    if (rect.isEmpty() || nID == ID_BORDER_COLOUR)
        return TRUE;
    if (nID >= ID_BOLD && nID <= ID_UNDERLINE) {
        // The top-left cell decides: its effect is turned the other way for the whole block.
        const DWORD bit = DWORD(1) << (nID - ID_BOLD);
        // The mask holds only the switched effect. For underline the bit is 4: a top-left cell
        // that has it gives effects 0, one without it gives 4.
        CCharFormat request;
        request.dwMask = bit;
        request.dwEffects = (doc->GetCellFont(topLeft.x(), topLeft.y()).dwEffects & bit) ? 0 : bit;
        doc->ApplyFontToRect(rect, request);
    } else if (nID >= ID_ALIGN_FIRST && nID <= ID_ALIGN_LAST) {
        page->SetAlign(rect, int(nID - ID_ALIGN_FIRST + 1));
    } else if (nID == ID_FILL_COLOUR) {
        page->SetBkColor(rect, app->m_crFill, true);
    } else if (nID == ID_TEXT_COLOUR) {
        // The loop writes straight into the cells, so their old state must be recorded before it
        // starts.
        page->RecordForUndo(rect);
        for (int r = rect.top(); r <= rect.bottom(); ++r)
            for (int c = rect.left(); c <= rect.right(); ++c)
                page->GetCellGrow(QPoint(c, r))->SetTextColor(app->m_crText, doc);
    } else {
        CELL_SET_BORDER request;
        request.flags = borderFlags(nID);
        request.colours.fill(app->m_crBorder);
        request.styles.fill(1);
        page->SetBorder(rect, request, true);
    }
    doc->SetModifiedFlag(TRUE);
    doc->UpdateAllViews(nullptr, kHintRedraw);
    return TRUE;
}

// The block is recorded before the font is applied; in the reverse order undo would keep the new
// font as the old state.
void CSheetView::ApplyFormatBarFont(const CCharFormat& format)
{
    CSheetPage* page = GetPage();
    CSheetDoc* doc = GetDocument();
    const QRect rect = GetSelectionRect();
    if (!page || !doc || rect.isEmpty())
        return;
    page->RecordForUndo(rect);
    ApplyFontToSelection(format);
}

void CSheetView::ApplyFontToSelection(const CCharFormat& format)
{
    CSheetPage* page = GetPage();
    CSheetDoc* doc = GetDocument();
    if (page && doc)
        doc->ApplyFontToRect(GetSelectionRect(), format);
}

// Page and book are used untested because OnCellCommand has already refused a call without them.
void CSheetView::OnPictureCommand(UINT id)
{
    CSheetPage* page = GetPage();
    CSheetDoc* doc = GetDocument();
    bool changed = false;
    if (id == ID_PICTURE_INSERT) {
        CSheetInsertPicDlg dialog;
        if (!dialog.DoModal(GetParentFrame()))
            return;
        // Loading comes before any change to the page, so a file that fails to load ends with a
        // message and leaves the page as it was.
        CPagePicture picture;
        if (!picture.Load(dialog.m_strPath)) {
            AfxMessageBox(IDS_SHEET_BADPICTURE, MB_OK | MB_ICONWARNING);
            return;
        }
        changed = page->AddPicture(picture, dialog.m_nWidth, dialog.m_nHeight, dialog.m_bBehind);
    } else if (id == ID_PICTURE_DELETE) {
        changed = page->DeletePicture();
    } else {
        changed = page->EditPicture(GetParentFrame());
    }
    if (changed) {
        doc->SetModifiedFlag(TRUE);
        doc->UpdateAllViews(nullptr, kHintRedraw);
    }
}

// Switching on needs edit mode, switching off does not, so design mode can still be ended once the
// book has left edit mode.
void CSheetView::SetButtonDesign(bool on)
{
    CSheetDoc* doc = GetDocument();
    if (!doc || on == m_bButtonDesign || (on && !doc->m_bEditMode))
        return;
    m_bButtonDesign = on;
    if (on)
        m_bBookInPane = false;
    // With a parent of another class only the layout step is left out; the button bar still
    // changes mode.
    auto* frame = dynamic_cast<CSheetFrame*>(GetParentFrame());
    if (frame)
        frame->SetButtonDesignLayout(on);
    doc->m_buttonBar.SetDesignMode(on);
}
