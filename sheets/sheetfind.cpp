/*
 * Connects the find and replace dialog with the search over a page. A button first copies the
 * controls into the shared CSheetFind through Read, then calls m_notify with a number, which the
 * function set in OpenDialog turns into FindNext, Replace or ReplaceAll. FindNext moves m_current
 * to the hit, and Replace works on the cell at m_current, so a find normally comes before a
 * replace. Closing only hides the dialog; the object stays until another is opened or
 * DestroyDialog runs.
 */
#include "sheets/sheetfind.h"

#include "platform/core/context.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

namespace {
// Controls of the find and replace templates.
constexpr UINT kFindTemplate = 1540;
constexpr UINT kReplaceTemplate = 1541;
constexpr int kFindText = 1152;
constexpr int kReplaceText = 1153;
constexpr int kWholeWord = 1040;
constexpr int kMatchCase = 1041;
constexpr int kUp = 1056;
constexpr int kDown = 1057;
constexpr int kReplaceOne = 1024;
constexpr int kReplaceAllButton = 1025;
} // namespace

CSheetFindDialog::CSheetFindDialog(bool replace)
    : CDialog(replace ? kReplaceTemplate : kFindTemplate), m_replace(replace)
{}

BOOL CSheetFindDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    const CSheetFind& state = CSheetFind::Instance();
    SetDlgItemText(kFindText, state.m_strFind);
    if (m_replace)
        SetDlgItemText(kReplaceText, state.m_strReplace);
    // There is no whole-word matching in cells.
    if (QWidget* whole = GetDlgItemWidget(kWholeWord))
        whole->hide();
    SetChecked(kMatchCase, state.m_bMatchCase);
    SetChecked(state.m_bDown ? kDown : kUp, true);
    return TRUE;
}

// The state is overwritten even when the result is false, so an emptied search field also clears
// the remembered text, and Repeat then opens the dialog.
bool CSheetFindDialog::Read()
{
    CSheetFind& state = CSheetFind::Instance();
    state.m_strFind = GetDlgItemText(kFindText);
    state.m_bMatchCase = Checked(kMatchCase);
    // Without a Down button in the template the remembered direction is kept, since Checked would
    // report a missing control as off.
    if (GetDlgItemWidget(kDown))
        state.m_bDown = Checked(kDown);
    if (m_replace)
        state.m_strReplace = GetDlgItemText(kReplaceText);
    return !state.m_strFind.isEmpty();
}

void CSheetFindDialog::OnOK()
{
    // The base class is not called, so the dialog stays open for the next search.
    if (Read())
        m_notify(0);
}

void CSheetFindDialog::OnCancel()
{
    CDialog::OnCancel();
    m_notify(3);
}

void CSheetFindDialog::OnReplace()
{
    if (Read())
        m_notify(1);
}

void CSheetFindDialog::OnReplaceAll()
{
    if (Read())
        m_notify(2);
}

bool CSheetFindDialog::Checked(int id) const
{
    auto* button = qobject_cast<QAbstractButton*>(GetDlgItemWidget(id));
    return button && button->isChecked();
}

void CSheetFindDialog::SetChecked(int id, bool on)
{
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItemWidget(id)))
        button->setChecked(on);
}

BEGIN_MESSAGE_MAP(CSheetFindDialog, CDialog)
ON_BN_CLICKED(kReplaceOne, OnReplace)
ON_BN_CLICKED(kReplaceAllButton, OnReplaceAll)
END_MESSAGE_MAP()

CSheetFind::CSheetFind() = default;
CSheetFind::~CSheetFind() = default;

// The context's search state.
struct CSheetFind::ContextSlot {
    CSheetFind find;
};

CSheetFind& CSheetFind::Instance()
{
    return zemState<ContextSlot>().find;
}

// Down goes left to right and then to the next row; up goes the opposite way. With 3 columns and 2
// rows, the cell after (2,1) going down is (0,0), and the one after (0,0) going up is (2,1). The
// position changes only on a hit.
bool CSheetFind::Search(const CSheetPage& page, QPoint& position, const QString& text, bool matchCase, bool down)
{
    const int columns = page.m_nUsedColumns;
    const int rows = static_cast<int>(page.m_rows.size());
    if (columns <= 0 || rows <= 0)
        return false;
    const QPoint start = position;
    QPoint p = start;
    // The step count ends the loop when the start lies outside the extent and may never be met
    // again. It is made in 64 bits so that columns times rows cannot overflow.
    for (qint64 steps = qint64(columns) * rows; steps > 0; --steps) {
        if (down) {
            if (++p.rx() >= columns) {
                p.setX(0);
                if (++p.ry() >= rows)
                    p.setY(0);
            }
        } else {
            if (--p.rx() < 0) {
                p.setX(columns - 1);
                if (--p.ry() < 0)
                    p.setY(rows - 1);
            }
        }
        if (p == start)
            return false;
        if (page.FindInCell(p.x(), p.y(), text, matchCase)) {
            position = p;
            return true;
        }
    }
    return false;
}

bool CSheetFind::IsDialogOpen() const
{
    return m_dialog && m_dialog->m_hWnd && m_dialog->m_hWnd->isVisible();
}

void CSheetFind::OpenDialog(CSheetDoc* doc, bool replace)
{
    CSheetPage* page = doc ? doc->GetCurrentPage() : nullptr;
    if (!page)
        return;
    if (IsDialogOpen()) {
        // The same kind of dialog for the same book is only brought forward, which keeps the
        // position the search has reached. Any other request starts again from the page's current
        // cell.
        if (m_bReplaceKind == replace && m_doc == doc) {
            m_dialog->m_hWnd->show();
            m_dialog->m_hWnd->activateWindow();
            return;
        }
        CloseDialog();
    }
    m_current = m_start = QPoint(page->m_nCurColumn, page->m_nCurRow);
    // The previous dialog may still be answering a click: it goes once that is over.
    if (m_dialog)
        QTimer::singleShot(0, [old = m_dialog.release()] { delete old; });
    auto dialog = std::make_unique<CSheetFindDialog>(replace);
    // The function keeps a plain pointer to the book, so the book has to outlive every click the
    // dialog can still answer.
    dialog->m_notify = [this, doc](int what) {
        switch (what) {
        case 0: FindNext(doc); break;
        case 1: Replace(doc); break;
        case 2: ReplaceAll(doc); break;
        default: m_doc = nullptr; break;
        }
    };
    CSheetFrame* frame = doc->GetSheetFrame();
    CWnd* owner = frame ? static_cast<CWnd*>(frame->View()) : nullptr;
    // The members are set only after this succeeds, so a failed creation drops the new dialog and
    // leaves none recorded.
    if (!dialog->Create(replace ? kReplaceTemplate : kFindTemplate, owner))
        return;
    dialog->m_hWnd->show();
    m_dialog = std::move(dialog);
    m_doc = doc;
    m_bReplaceKind = replace;
}

void CSheetFind::CloseDialog(const CSheetDoc* doc)
{
    // A book that the dialog does not serve leaves it open.
    if (!m_dialog || (doc && doc != m_doc))
        return;
    if (m_dialog->m_hWnd)
        m_dialog->m_hWnd->hide();
    m_doc = nullptr;
}

void CSheetFind::DestroyDialog()
{
    if (m_dialog && m_dialog->m_hWnd)
        m_dialog->DestroyWindow();
    m_dialog.reset();
    m_doc = nullptr;
}

void CSheetFind::Repeat(CSheetDoc* doc)
{
    if (m_strFind.isEmpty())
        OpenDialog(doc, false);
    else
        FindNext(doc);
}

bool CSheetFind::FindNext(CSheetDoc* doc)
{
    CSheetPage* page = doc ? doc->GetCurrentPage() : nullptr;
    if (!page)
        return false;
    bool found;
    {
        // The inner block ends the wait cursor before a message box can appear.
        CWaitCursor wait;
        m_start = m_current;
        found = Search(*page, m_current, m_strFind, m_bMatchCase, m_bDown);
    }
    if (!found) {
        QApplication::beep();
        AfxMessageBox(AfxLoadString(IDS_SHEET_NOTFOUND), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    CSheetFrame* frame = doc->GetSheetFrame();
    if (frame && frame->View()) {
        // With a view, the view makes the move; without one, the page's current cell and selection
        // type are set directly.
        frame->View()->MoveCurrentCell(m_current.x(), m_current.y());
    } else {
        page->m_nCurColumn = m_current.x();
        page->m_nCurRow = m_current.y();
        page->m_nSelType = CSheetPage::selCell;
    }
    return true;
}

void CSheetFind::Replace(CSheetDoc* doc)
{
    CSheetPage* page = doc ? doc->GetCurrentPage() : nullptr;
    if (!page || !doc->m_bEditMode)
        return;
    // The target is the position of the search, not the page's current cell, and no further search
    // follows.
    page->ReplaceInCell(m_current.x(), m_current.y(), m_strFind, m_strReplace, m_bMatchCase);
    doc->SetModifiedFlag(TRUE);
    doc->UpdateAllViews(nullptr, kHintRedraw);
}

void CSheetFind::ReplaceAll(CSheetDoc* doc)
{
    CSheetPage* page = doc ? doc->GetCurrentPage() : nullptr;
    if (!page || !doc->m_bEditMode)
        return;
    // This covers the page without using m_current, so the next find goes on from where the search
    // stood.
    page->ReplaceAll(m_strFind, m_strReplace, m_bMatchCase);
    doc->SetModifiedFlag(TRUE);
    doc->UpdateAllViews(nullptr, kHintRedraw);
}
