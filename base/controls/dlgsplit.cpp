/*
 * Lets the user drag a bar to share a dialog's width between two controls, and exchanges a check
 * box, an amount and a combo text with variables. Create ties the bar to the dialog and to the
 * owner's position. During a drag only a rubber-band line follows the mouse, held within the
 * minimum widths by ClampX; EndDrag then applies the line's last x through Layout and, if
 * accepted, stores it for the owner. SetMinWidth has to be called before the first drag.
 */
#include "base/controls/dlgsplit.h"

#include "base/ui/appdata.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRubberBand>

namespace {
constexpr LCID kUsEnglish = 1033;
}

CDlgSplitCtrl::~CDlgSplitCtrl() = default;

QWidget* CDlgSplitCtrl::Item(int id) const
{
    return id && m_pDialog ? m_pDialog->GetDlgItemWidget(id) : nullptr;
}

BOOL CDlgSplitCtrl::Create(int leftId, int rightId, CWnd* dialog, int* position)
{
    if (!dialog || !dialog->m_hWnd || !position)
        return FALSE;
    m_pDialog = dialog;
    m_nLeft = leftId;
    m_nRight = rightId;
    // The pointer is kept and written when later drags end, so the owner's variable must outlive
    // the bar.
    m_pPosition = position;
    QWidget* left = Item(leftId);
    if (!left || !Item(rightId))
        return FALSE;
    // QRect::right() is the last pixel inside: a left control at x 10, 100 wide, has right() 109
    // and gives position 110.
    if (*m_pPosition == -1)
        *m_pPosition = left->geometry().right() + 1;
    CCustomCtrl::Create(dialog->m_hWnd, QRect(), kDlgSplitId);
    m_hWnd->setCursor(Qt::SplitHCursor);
    if (CAppData* app = extGetAppData())
        if (auto cursor = app->GetCommonCursor(1))
            m_hWnd->setCursor(*cursor);
    m_hWnd->setFocusPolicy(Qt::NoFocus);
    Layout(*m_pPosition);
    return TRUE;
}

void CDlgSplitCtrl::SetMinWidth(int left, int right)
{
    m_nMinLeft = left;
    m_nMinRight = right;
}

void CDlgSplitCtrl::AddStatic(int leftLabel, int rightLabel)
{
    m_nLeftLabel = leftLabel;
    m_nRightLabel = rightLabel;
    if (m_hWnd && m_pPosition)
        Layout(*m_pPosition);
}

// Moves only the edges that face each other. With position 110 the left control ends at 109, the
// bar covers 110 to 114 and the right control starts at 115. Both widths are tested before the
// first setGeometry, so a refusal leaves no half-made layout.
bool CDlgSplitCtrl::Layout(int position)
{
    QWidget* left = Item(m_nLeft);
    QWidget* right = Item(m_nRight);
    if (!left || !right)
        return false;
    QRect lr = left->geometry();
    lr.setRight(position - 1);
    QRect rr = right->geometry();
    rr.setLeft(position + kWidth);
    if (lr.width() < 10 || rr.width() < 10) {
        QApplication::beep();
        return false;
    }
    m_nTop = lr.top();
    m_nBottom = lr.bottom();
    left->setGeometry(lr);
    if (QWidget* label = Item(m_nLeftLabel)) {
        QRect g = label->geometry();
        label->setGeometry(lr.left(), g.top(), lr.width(), g.height());
        m_nTop = std::min(m_nTop, g.top());
        m_nBottom = std::max(m_nBottom, g.bottom());
    }
    m_hWnd->setGeometry(position, m_nTop, kWidth, m_nBottom - m_nTop + 1);
    right->setGeometry(rr);
    if (QWidget* label = Item(m_nRightLabel)) {
        QRect g = label->geometry();
        label->setGeometry(rr.left(), g.top(), rr.width(), g.height());
        m_nTop = std::min(m_nTop, g.top());
        m_nBottom = std::max(m_nBottom, g.bottom());
    }
    return true;
}

// With outer edges 10 and 310 and minimum widths 50 and 80, x 20 becomes 60 and x 280 becomes 310
// - 80 - 5 = 225. The left minimum is tested first and wins when both cannot be met. Until
// SetMinWidth is called both are 32767, which pushes x beyond what Layout accepts.
int CDlgSplitCtrl::ClampX(int x) const
{
    QWidget* left = Item(m_nLeft);
    QWidget* right = Item(m_nRight);
    if (!left || !right)
        return x;
    const int leftEdge = left->geometry().left();
    const int rightEdge = right->geometry().right() + 1;
    if (x - leftEdge < m_nMinLeft)
        return leftEdge + m_nMinLeft;
    if (rightEdge - x - kWidth < m_nMinRight)
        return rightEdge - m_nMinRight - kWidth;
    return x;
}

void CDlgSplitCtrl::OnLButtonDown(QPoint point)
{
    if (m_bDragging || QWidget::mouseGrabber())
        return;
    m_bDragging = true;
    m_nPressX = m_hWnd->mapToParent(point).x();
    m_nDragX = m_nPressX;
    // Created at the first drag and then reused; Qt deletes it with the parent widget it shares
    // with the bar.
    if (!m_line)
        m_line = new QRubberBand(QRubberBand::Line, m_hWnd->parentWidget());
    m_line->setGeometry(m_nDragX - 1, m_nTop, 3, m_nBottom - m_nTop + 1);
    m_line->show();
    m_hWnd->grabKeyboard();
}

void CDlgSplitCtrl::OnMouseMove(QPoint point, Qt::MouseButtons buttons)
{
    if (!m_bDragging)
        return;
    // The button went up where this window did not hear it: the drag lost the mouse.
    if (!(buttons & Qt::LeftButton)) {
        // m_nDragX still holds the last x seen with the button down, and the layout is made for
        // that.
        EndDrag();
        return;
    }
    const int x = ClampX(m_hWnd->mapToParent(point).x());
    if (x != m_nDragX) {
        m_nDragX = x;
        m_line->setGeometry(m_nDragX - 1, m_nTop, 3, m_nBottom - m_nTop + 1);
    }
}

void CDlgSplitCtrl::OnLButtonUp(QPoint point)
{
    if (!m_bDragging)
        return;
    m_nDragX = ClampX(m_hWnd->mapToParent(point).x());
    EndDrag();
}

void CDlgSplitCtrl::OnRButtonDown(QPoint)
{
    // The right button ends the drag where the line stands; it is no cancel.
    if (m_bDragging)
        EndDrag();
}

bool CDlgSplitCtrl::OnKeyDown(int key, Qt::KeyboardModifiers)
{
    if (!m_bDragging)
        return false;
    // Escape goes on to the dialog as it would without a drag; other keys are swallowed.
    return key != Qt::Key_Escape;
}

void CDlgSplitCtrl::OnHide()
{
    // The dialog went away under the drag: the mouse is lost, which ends the drag.
    if (m_bDragging)
        EndDrag();
}

// A plain click within the limits leaves m_nDragX equal to m_nPressX, so it neither lays out again
// nor touches the owner's position.
void CDlgSplitCtrl::EndDrag()
{
    m_bDragging = false;
    if (m_line)
        m_line->hide();
    m_hWnd->releaseKeyboard();
    // The owner's position changes only when the new layout is taken.
    if (m_nDragX != m_nPressX && Layout(m_nDragX))
        *m_pPosition = m_nDragX;
}

// --- data exchange ----------------------------------------------------------------------------

void DDX_CheckBool(CDataExchange* pDX, int nIDC, bool& value)
{
    auto* box = qobject_cast<QCheckBox*>(pDX->PrepareCtrl(nIDC));
    if (!box)
        return;
    if (pDX->m_bSaveAndValidate)
        value = box->checkState() != Qt::Unchecked;
    else
        box->setCheckState(value ? Qt::Checked : Qt::Unchecked);
}

void DDX_TextOrNull(CDataExchange* pDX, int nIDC, COleCurrency& value)
{
    auto* edit = qobject_cast<QLineEdit*>(pDX->PrepareCtrl(nIDC));
    if (!edit)
        return;
    if (!pDX->m_bSaveAndValidate) {
        edit->setText(value.GetStatus() == COleCurrency::null ? QString() : value.Format(0, kUsEnglish));
        return;
    }
    QString text = edit->text();
    if (text.isEmpty()) {
        value.SetStatus(COleCurrency::null);
        return;
    }
    // Brings typed separators to the US form: "1 234,50" becomes "1234.50".
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00A0));
    COleCurrency read;
    if (!read.ParseCurrency(text, 0, kUsEnglish)) {
        AfxMessageBox(AFX_IDP_PARSE_CURRENCY, MB_OK);
        // No return follows: the code counts on Fail not coming back, as in MFC, where it throws,
        // so value keeps its former amount.
        pDX->Fail();
    }
    if (read.GetStatus() == COleCurrency::null)
        read = COleCurrency();
    value = read;
}

void DDX_CBStringCase(CDataExchange* pDX, int nIDC, QString& value)
{
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareCtrl(nIDC));
    if (!combo)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = combo->currentText();
        return;
    }
    // Text that differs only in case is no match. In a list that is not editable an unmatched
    // value clears the selection, and a save then stores an empty string unless the user picks an
    // entry.
    const int index = combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
    else if (combo->isEditable())
        combo->setEditText(value);
    else
        combo->setCurrentIndex(-1);
}
