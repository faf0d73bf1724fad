#include "base/grids/gridedit.h"

#include "base/grids/gridcontrol.h"
#include "base/grids/griddraw.h"
#include "platform/ui/dlgtemplate.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace gridedit {
constexpr int kBoxSize = 13;
constexpr int kGlyphSize = 8;
constexpr int kListMaxHeight = 200;
constexpr int kListEmptyHeight = 50;
// The characters a date cell takes (the '.' is always taken).
const QString kDateChars = QStringLiteral("0123456798/ :");

QRect WorkAreaFor(const QRect& rect)
{
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}
} // namespace gridedit

UINT GridVirtualKey(const QKeyEvent* e)
{
    const int key = e->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return UINT('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && !(e->modifiers() & Qt::KeypadModifier))
        return UINT('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return VK_F1 + UINT(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Plus: return (e->modifiers() & Qt::KeypadModifier) ? VK_ADD : 0xBB;
    case Qt::Key_Minus: return (e->modifiers() & Qt::KeypadModifier) ? VK_SUBTRACT : 0xBD;
    default: return 0;
    }
}

void FitPopupToWorkArea(QRect& popup, int controlHeight, const QRect& work)
{
    if (popup.left() < work.left())
        popup.moveLeft(work.left() + 1);
    if (popup.x() + popup.width() > work.x() + work.width())
        popup.moveLeft(work.x() + work.width() - 1 - popup.width());
    if (popup.y() + popup.height() > work.y() + work.height())
        popup.moveTop(popup.top() - controlHeight - 1 - popup.height());
}

void FitPopupToWorkArea(QRect& popup, int controlHeight)
{
    FitPopupToWorkArea(popup, controlHeight, gridedit::WorkAreaFor(popup));
}

// --- the editor window ------------------------------------------------------------------------

class CGridEditWidget : public QLineEdit {
public:
    CGridEditWidget(CGridControlEdit* owner, QWidget* parent) : QLineEdit(parent), m_edit(owner)
    {
        setFrame(false);
        setFocusPolicy(Qt::StrongFocus);
    }

    bool m_pressed = false;
    bool m_tracking = false;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                keyPressEvent(k);
                return true;
            }
        }
        return QLineEdit::event(e);
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        const UINT key = GridVirtualKey(e);
        // The grid first brings the cell into view; a key that had to scroll is dropped.
        if (m_edit->m_pGrid && m_edit->m_pGrid->SendMessage(WM_GRID_ENSUREVISIBLE) != 0)
            return;
        if (e->modifiers() & Qt::AltModifier) {
            m_edit->OnSysKeyDown(key);
            return;
        }
        const bool used = m_edit->OnKeyDown(key, UINT(e->modifiers()));
        UINT ch = 0;
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: ch = 13; break;
        case Qt::Key_Escape: ch = 27; break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: ch = 9; break;
        case Qt::Key_Backspace: ch = 8; break;
        default:
            if (!(e->modifiers() & Qt::ControlModifier) && !e->text().isEmpty() && e->text().at(0).isPrint())
                ch = e->text().at(0).unicode();
            break;
        }
        if (ch) {
            m_edit->OnChar(ch, [this, e] { QLineEdit::keyPressEvent(e); });
            return;
        }
        if (!used && m_edit->m_nCellType >= gctEditor && m_edit->m_nCellType <= gctDate)
            QLineEdit::keyPressEvent(e);
    }

    bool onButton(const QMouseEvent* e) const
    {
        return e->button() == Qt::LeftButton && m_edit->HasButton()
               && m_edit->ButtonRect().contains(e->position().toPoint());
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (onButton(e)) {
            PressButton();
            return;
        }
        QLineEdit::mousePressEvent(e);
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (onButton(e)) {
            PressButton();
            return;
        }
        QLineEdit::mouseDoubleClickEvent(e);
        if (m_edit->m_pGrid)
            m_edit->m_pGrid->OnDoubleClick();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (m_tracking) {
            // Leaving the button ends the press without a click.
            if (!m_edit->ButtonRect().contains(e->position().toPoint())) {
                EndTracking();
                setFocus(Qt::MouseFocusReason);
            }
            return;
        }
        QLineEdit::mouseMoveEvent(e);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (m_tracking) {
            EndTracking();
            m_edit->OnNcLButtonDown();
            return;
        }
        QLineEdit::mouseReleaseEvent(e);
    }

    void paintEvent(QPaintEvent* e) override
    {
        const int kind = m_edit->m_nCellType;
        if (kind >= gctButton && kind <= gctRadio) {
            QPainter dc(this);
            m_edit->DrawButton(dc, rect(), m_pressed);
            return;
        }
        QLineEdit::paintEvent(e);
        if (m_edit->HasButton()) {
            QPainter dc(this);
            m_edit->DrawButton(dc, m_edit->ButtonRect(), m_pressed);
        }
    }

    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e);
        m_edit->NotifyGrid(EN_SETFOCUS);
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        if (m_edit->m_bPopupActive)
            return;
        QLineEdit::focusOutEvent(e);
        m_edit->OnKillFocus();
    }

    void showEvent(QShowEvent* e) override
    {
        QLineEdit::showEvent(e);
        m_edit->SelectAll();
    }

private:
    void PressButton()
    {
        const int kind = m_edit->m_nCellType;
        if (kind == gctCheck || kind == gctRadio) {
            m_edit->NotifyGrid(GN_CELLCLICK);
            setFocus(Qt::MouseFocusReason);
            return;
        }
        if (m_tracking)
            return;
        m_tracking = true;
        m_pressed = true;
        update();
    }
    void EndTracking()
    {
        m_tracking = false;
        m_pressed = false;
        update();
    }

    CGridControlEdit* m_edit;
};

BEGIN_MESSAGE_MAP(CGridControlEdit, CWnd)
ON_CONTROL(GCN_DATECHANGED, IDC_GRID_CALENDAR, OnDateChanged)
ON_CONTROL(GCN_SHOWN, IDC_GRID_CALENDAR, OnCalendarShown)
ON_CONTROL(GCN_HIDDEN, IDC_GRID_CALENDAR, OnCalendarHidden)
ON_CONTROL(LBN_SELCHANGE, IDC_GRID_LIST, OnListSelect)
END_MESSAGE_MAP()

CGridControlEdit::CGridControlEdit(CGridControl* owner)
    : m_pGrid(owner), m_date(COleDateTime::FromQDateTime(QDateTime(QDate::currentDate(), QTime(0, 0))))
{}

CGridControlEdit::~CGridControlEdit()
{
    m_wndCalendar.Destroy();
    m_wndList.DestroyWindow();
    if (m_widget) {
        CGridEditWidget* w = m_widget;
        m_widget = nullptr;
        Detach();
        delete w;
    }
}

BOOL CGridControlEdit::Create(QWidget* parent, int align)
{
    if (m_hWnd)
        return FALSE;
    m_widget = new CGridEditWidget(this, parent);
    m_widget->hide();
    m_widget->setTextMargins(1, 0, 1, 0);
    if (align == gaRight)
        m_widget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else if (align == gaCenter)
        m_widget->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Attach(m_widget);
    SetDlgCtrlID(int(IDC_GRID_EDIT));
    QObject::connect(m_widget, &QObject::destroyed, [this] { m_widget = nullptr; });
    return TRUE;
}

QLineEdit* CGridControlEdit::edit() const
{
    return m_widget;
}
bool CGridControlEdit::GetModify() const
{
    return m_widget && m_widget->isModified();
}
void CGridControlEdit::SetModify(bool modified)
{
    if (m_widget)
        m_widget->setModified(modified);
}
void CGridControlEdit::SelectAll()
{
    // Selected from the end back to the start, so that a text wider than the cell shows its
    // beginning.
    if (m_widget) {
        const int length = int(m_widget->text().size());
        m_widget->setSelection(length, -length);
    }
}
void CGridControlEdit::SetText(const QString& text)
{
    if (m_widget)
        m_widget->setText(text);
}
QString CGridControlEdit::GetText() const
{
    return m_widget ? m_widget->text() : QString();
}

void CGridControlEdit::RecalcButton()
{
    if (!m_widget)
        return;
    const bool side = m_nCellType == gctSelector || m_nCellType == gctDate || m_nCellType == gctCombo;
    m_widget->setTextMargins(1, 0, 1 + (side ? GetButtonWidth() : 0), 0);
    m_widget->update();
}

int CGridControlEdit::GetButtonWidth() const
{
    if (m_nCellType >= gctButton && m_nCellType <= gctRadio)
        return m_widget ? m_widget->width() : 0;
    return std::max(gridedit::kGlyphSize + 2 * 2 + 2, GridScrollBarExtent());
}

QRect CGridControlEdit::ButtonRect() const
{
    if (!m_widget || !HasButton())
        return QRect();
    const QRect r = m_widget->rect();
    const int w = std::min(GetButtonWidth(), r.width());
    return RectLTRB(RectRight(r) - w, r.top(), RectRight(r), RectBottom(r));
}

void CGridControlEdit::DrawButton(QPainter& dc, const QRect& rect, bool pressed)
{
    switch (m_nCellType) {
    case gctSelector:
    case gctButton: {
        FillSolid(&dc, rect, GetSysColor(COLOR_BTNFACE));
        const QRect r = rect.adjusted(1, 1, 0, 0);
        DrawPushButton(&dc, r, pressed);
        DrawDotsGlyph(&dc, QPoint(r.x() + (r.width() - gridedit::kGlyphSize) / 2,
                                  r.y() + (r.height() - gridedit::kGlyphSize) / 2 + 1 - 4));
        break;
    }
    case gctCheck:
    case gctRadio: {
        FillSolid(&dc, rect, m_clrCellBack);
        const QRect inner = RectLTRB(rect.x() + 1, rect.y(), RectRight(rect) - 2, RectBottom(rect));
        const GridAlignType align = m_pGrid ? m_pGrid->GetCellAlign(m_ptCell) : gaLeft;
        int left = inner.x();
        if (align == gaRight)
            left = RectRight(inner) - gridedit::kBoxSize;
        else if (align == gaCenter)
            left = inner.x() + (inner.width() - gridedit::kBoxSize) / 2;
        const QRect box(left, rect.y() + (rect.height() - gridedit::kBoxSize) / 2, gridedit::kBoxSize,
                        gridedit::kBoxSize);
        DrawCheckBox(&dc, box, m_nCellType == gctRadio, m_pGrid && m_pGrid->IsCellChecked(m_ptCell), true);
        if (m_widget && m_widget->hasFocus()) {
            QPen pen(Qt::DotLine);
            pen.setColor(QApplication::palette().color(QPalette::Text));
            dc.setPen(pen);
            dc.drawRect(box.adjusted(-2, -2, 1, 1));
        }
        break;
    }
    case gctDate:
    case gctCombo: DrawScrollButton(&dc, rect, ArrowDirection::Down, pressed); break;
    default: break;
    }
}

void CGridControlEdit::NotifyGrid(WORD code, bool post)
{
    if (!m_pGrid || !m_pGrid->m_hWnd)
        return;
    const WPARAM w = MAKEWPARAM(WORD(IDC_GRID_EDIT), code);
    if (post)
        m_pGrid->PostMessage(WM_COMMAND, w, LPARAM(m_widget));
    else
        m_pGrid->SendMessage(WM_COMMAND, w, LPARAM(m_widget));
}

// --- keys and characters ----------------------------------------------------------------------

bool CGridControlEdit::OnKeyDown(UINT key, UINT flags)
{
    if (!m_widget || !m_pGrid)
        return false;
    if (m_nCellType == gctDate && m_wndCalendar.IsVisible()) {
        CalendarKey(key);
        return true;
    }
    const int length = int(m_widget->text().size());
    int selStart = m_widget->cursorPosition(), selEnd = selStart;
    if (m_widget->hasSelectedText()) {
        selStart = m_widget->selectionStart();
        selEnd = selStart + int(m_widget->selectedText().size());
    }
    const bool allSelected = selStart == 0 && selEnd == length;
    const bool atStart = selEnd == 0 || allSelected;
    const bool atEnd = selStart == length || allSelected;
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: m_pGrid->SendMessage(WM_KEYDOWN, key, LPARAM(flags)); return true;
    case VK_END:
    case VK_RIGHT:
        if (atEnd) {
            m_pGrid->SendMessage(WM_KEYDOWN, key, 0);
            return true;
        }
        return false;
    case VK_HOME:
    case VK_LEFT:
        if (atStart) {
            m_pGrid->SendMessage(WM_KEYDOWN, key, 0);
            return true;
        }
        return false;
    case VK_F2:
        if (allSelected)
            m_widget->setCursorPosition(length);
        else
            SelectAll();
        return true;
    case VK_F4:
        if (m_nCellType == gctSelector || m_nCellType == gctButton)
            NotifyGrid(GN_CELLCLICK);
        else if (m_nCellType == gctDate)
            ShowCalendar(true);
        else if (m_nCellType == gctCombo)
            DropList();
        return true;
    default: return false;
    }
}

bool CGridControlEdit::OnSysKeyDown(UINT key)
{
    if (key != VK_DOWN)
        return false;
    if (m_nCellType == gctSelector || m_nCellType == gctButton)
        NotifyGrid(GN_CELLCLICK);
    else if (m_nCellType == gctDate)
        ShowCalendar(true);
    else if (m_nCellType == gctCombo)
        DropList();
    else
        NotifyGrid(GN_CELLCLICK, true);
    return true;
}

bool CGridControlEdit::OnChar(UINT ch, const std::function<void()>& defaultProcessing)
{
    if (!m_pGrid)
        return false;
    if (ch == 9) {
        m_pGrid->PostMessage(WM_KEYDOWN, VK_TAB, 0);
        return true;
    }
    switch (m_nCellType) {
    case gctEditor:
    case gctSelector: {
        if (ch == 27) {
            SetModify(false);
            ch = 13;
        }
        if (ch == 13) {
            m_pGrid->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
            return true;
        }
        if (ch != 8 && ch != '.') {
            const char16_t* enabled = m_pGrid->GetEditorEnabledChars(m_ptCell);
            if (enabled && !QStringView(enabled).contains(QChar(char16_t(ch))))
                return false;
        }
        defaultProcessing();
        NotifyGrid(GN_TEXTCHANGED);
        return true;
    }
    case gctDate:
        if (m_wndCalendar.IsVisible()) {
            CalendarKey(ch);
            return true;
        }
        if (ch == 27) {
            SetModify(false);
            m_pGrid->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
            return true;
        }
        if (ch == 13) {
            m_pGrid->PostMessage(WM_KEYDOWN, VK_RETURN, 0);
            return true;
        }
        if (ch != 8 && ch != '.' && !gridedit::kDateChars.contains(QChar(char16_t(ch))))
            return false;
        defaultProcessing();
        return true;
    case gctButton:
    case gctCheck:
    case gctRadio:
        if (ch == 13 || ch == ' ')
            NotifyGrid(GN_CELLCLICK);
        return false;
    default: return false;
    }
}

void CGridControlEdit::CalendarKey(UINT key)
{
    if (!m_wndCalendar.IsVisible())
        return;
    switch (key) {
    case VK_RETURN:
        SetModify(true);
        m_wndCalendar.Show(false);
        break;
    case VK_TAB:
    case VK_ESCAPE:
    case VK_F4: m_wndCalendar.Show(false); break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_ADD:
    case VK_SUBTRACT: m_wndCalendar.OnChar(key); break;
    default: break;
    }
}

// --- the button -------------------------------------------------------------------------------

void CGridControlEdit::OnNcLButtonDown()
{
    switch (m_nCellType) {
    case gctDate:
        ShowCalendar(true);
        if (m_widget)
            m_widget->setFocus(Qt::MouseFocusReason);
        break;
    case gctCombo: DropList(); break;
    default:
        NotifyGrid(GN_CELLCLICK);
        if (m_widget)
            m_widget->setFocus(Qt::MouseFocusReason);
        break;
    }
}

void CGridControlEdit::OnKillFocus()
{
    if (m_bPopupActive)
        return;
    NotifyGrid(EN_KILLFOCUS);
    m_wndCalendar.Destroy();
    m_bCalendarHidden = true;
    if (m_wndList.list() && m_wndList.list()->isVisible())
        m_wndList.list()->hide();
}

// --- date cells -------------------------------------------------------------------------------

void CGridControlEdit::ShowCalendar(bool show)
{
    if (!m_widget)
        return;
    QRect anchor(m_widget->mapToGlobal(QPoint(0, 0)), m_widget->size());
    anchor.translate(-1, 0);
    if (show) {
        COleDateTime date;
        if (date.ParseDateTime(GetText())) {
            m_date = date;
        } else {
            MessageBeep(MB_OK);
            m_date = COleDateTime::FromQDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
        }
        if (m_wndCalendar.m_hWnd)
            m_wndCalendar.FillSheet();
        else
            m_wndCalendar.Create(this, QPoint(anchor.left(), RectBottom(anchor)));
    }
    if (!m_wndCalendar.m_hWnd)
        return;
    OnDateChanged();
    m_wndCalendar.widget()->move(m_wndCalendar.GetCalendarRect(anchor));
    if (show)
        m_wndCalendar.FillSheet();
    m_wndCalendar.Show(show);
}

void CGridControlEdit::OnDateChanged()
{
    if (m_nCellType != gctDate || !m_widget)
        return;
    // The text is written the way the commit reads it back: in the user's own date order.
    m_strDate = (m_date.GetStatus() == COleDateTime::valid && m_date.m_dt != 0)
                    ? m_date.Format(VAR_DATEVALUEONLY, LOCALE_USER_DEFAULT)
                    : QString();
    SetText(m_strDate);
    if (m_widget->hasFocus())
        SelectAll();
    SetModify(true);
    NotifyGrid(GN_DATEPICKED, true);
}

// --- combo cells ------------------------------------------------------------------------------

void CGridControlEdit::DropList()
{
    if (!m_widget || !m_pGrid)
        return;
    if (!m_wndList.m_hWnd) {
        m_wndList.m_pEdit = this;
        m_wndList.Create(this);
        m_wndList.list()->setFont(m_pGrid->GetGridFont());
    }
    QListWidget* list = m_wndList.list();
    m_pGrid->SetupComboBox(m_ptCell, m_wndList);
    m_nDropSelection = m_wndList.GetCurSel();
    SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDC_GRID_LIST), LBN_SELCHANGE), LPARAM(list));
    const int count = m_wndList.GetCount();
    const int itemHeight = count > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height();
    int height = (itemHeight + 1) * count + 2 * 2;
    if (height < 1 || count == 0)
        height = gridedit::kListEmptyHeight;
    height = std::min(height, gridedit::kListMaxHeight);
    const QRect window(m_widget->mapToGlobal(QPoint(0, 0)), m_widget->size());
    const int comboWidth = m_pGrid->GetComboBoxWidth(m_ptCell);
    QRect popup(window.left(), RectBottom(window) + 1, comboWidth == -1 ? window.width() : comboWidth, height);
    m_bPopupActive = true;
    FitPopupToWorkArea(popup, window.height());
    list->setGeometry(popup);
    list->show();
    list->raise();
    list->setFocus(Qt::PopupFocusReason);
}

void CGridControlEdit::OnListSelect()
{
    const int sel = m_wndList.GetCurSel();
    SetText(sel >= 0 ? m_wndList.GetText(sel) : QString());
    SelectAll();
}

// --- the drop-down list -----------------------------------------------------------------------

namespace gridedit {
class CGridListWidget : public QListWidget {
public:
    CGridListWidget(CGridListBox* owner, QWidget* parent) : QListWidget(parent), m_owner(owner)
    {
        setWindowFlags(Qt::Popup);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            m_owner->OnChar(13);
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            m_owner->OnChar(27);
            return;
        }
        QListWidget::keyPressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QListWidget::mouseReleaseEvent(e);
        if (rect().contains(e->position().toPoint()))
            m_owner->OnLButtonUp();
    }
    void hideEvent(QHideEvent* e) override
    {
        QListWidget::hideEvent(e);
        m_owner->OnKillFocus();
    }

private:
    CGridListBox* m_owner;
};
} // namespace gridedit

CGridListBox::~CGridListBox()
{
    DestroyWindow();
}

BOOL CGridListBox::Create(CGridControlEdit* owner)
{
    if (m_hWnd)
        return FALSE;
    m_pEdit = owner;
    auto* w = new gridedit::CGridListWidget(this, owner->widget());
    Attach(w);
    SetDlgCtrlID(int(IDC_GRID_LIST));
    return TRUE;
}

QListWidget* CGridListBox::list() const
{
    return static_cast<QListWidget*>(m_hWnd);
}
void CGridListBox::ResetContent()
{
    if (list())
        list()->clear();
}
int CGridListBox::AddString(const QString& text)
{
    if (!list())
        return -1;
    list()->addItem(text);
    return list()->count() - 1;
}
int CGridListBox::GetCount() const
{
    return list() ? list()->count() : 0;
}
int CGridListBox::GetCurSel() const
{
    return list() ? list()->currentRow() : -1;
}
void CGridListBox::SetCurSel(int index)
{
    if (!list())
        return;
    list()->setCurrentRow(index);
    if (index < 0)
        list()->clearSelection();
}
QString CGridListBox::GetText(int index) const
{
    const QListWidgetItem* item = list() ? list()->item(index) : nullptr;
    return item ? item->text() : QString();
}

void CGridListBox::OnLButtonUp()
{
    if (m_pEdit)
        m_pEdit->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDC_GRID_LIST), LBN_SELCHANGE), LPARAM(list()));
    list()->hide();
}

void CGridListBox::OnChar(UINT ch)
{
    if (ch == 13)
        OnLButtonUp();
    else if (ch == 27)
        list()->hide();
}

void CGridListBox::OnKillFocus()
{
    if (!m_pEdit || !m_pEdit->m_bPopupActive)
        return;
    m_pEdit->m_bPopupActive = false;
    m_pEdit->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDC_GRID_LIST), LBN_SELCHANGE), LPARAM(list()));
    CGridControl* grid = m_pEdit->m_pGrid;
    const int sel = GetCurSel();
    if (grid && sel != m_pEdit->m_nDropSelection)
        grid->SetCellData(m_pEdit->m_ptCell, COleVariant(LONG(sel)));
    if (grid && grid->ScrollArea()) {
        // The grid takes the focus and loads the editor with the cell's new text.
        QWidget* view = grid->ScrollArea();
        if (view->hasFocus())
            grid->SendMessage(WM_SETFOCUS);
        else
            view->setFocus(Qt::OtherFocusReason);
    }
}

// --- the calendar -----------------------------------------------------------------------------

namespace gridedit {
class CGridCalendarWidget : public QCalendarWidget {
public:
    explicit CGridCalendarWidget(CGridCalendar* owner) : QCalendarWidget(nullptr), m_owner(owner)
    {
        // A window that never becomes active: the editor keeps the focus and passes keys on.
        setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setGridVisible(true);
        setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        connect(this, &QCalendarWidget::clicked, this, [this] { m_owner->OnPicked(); });
    }

private:
    CGridCalendar* m_owner;
};
} // namespace gridedit

CGridCalendar::~CGridCalendar()
{
    Destroy();
}

void CGridCalendar::Destroy()
{
    // Deleted later: the calendar may be inside one of its own events (a click on a day).
    if (QWidget* w = m_hWnd) {
        SendMessage(WM_DESTROY);
        Detach();
        w->hide();
        w->deleteLater();
    }
}

BOOL CGridCalendar::Create(CGridControlEdit* owner, QPoint topLeft)
{
    if (m_hWnd)
        return FALSE;
    m_pOwner = owner;
    auto* w = new gridedit::CGridCalendarWidget(this);
    if (owner->m_pGrid)
        w->setFont(owner->m_pGrid->GetGridFont());
    w->move(topLeft);
    Attach(w);
    SetDlgCtrlID(int(IDC_GRID_CALENDAR));
    FillSheet();
    return TRUE;
}

QCalendarWidget* CGridCalendar::calendar() const
{
    return static_cast<QCalendarWidget*>(m_hWnd);
}

void CGridCalendar::FillSheet()
{
    if (calendar() && m_pOwner)
        calendar()->setSelectedDate(m_pOwner->m_date.ToQDateTime().date());
}

QPoint CGridCalendar::GetCalendarRect(const QRect& anchor) const
{
    const QSize size = calendar() ? calendar()->sizeHint() : QSize();
    QRect r(QPoint(anchor.left(), RectBottom(anchor)), size);
    FitPopupToWorkArea(r, anchor.height());
    return r.topLeft();
}

void CGridCalendar::OnChar(UINT key)
{
    if (!calendar() || !m_pOwner)
        return;
    QDate date = m_pOwner->m_date.ToQDateTime().date();
    if (!date.isValid())
        date = QDate::currentDate();
    switch (key) {
    case VK_PRIOR: date = date.addMonths(-1); break;
    case VK_NEXT: date = date.addMonths(1); break;
    case VK_LEFT:
    case VK_SUBTRACT: date = date.addDays(-1); break;
    case VK_RIGHT:
    case VK_ADD: date = date.addDays(1); break;
    case VK_UP: date = date.addDays(-7); break;
    case VK_DOWN: date = date.addDays(7); break;
    default: return;
    }
    m_pOwner->m_date = COleDateTime::FromQDateTime(QDateTime(date, QTime(0, 0)));
    calendar()->setSelectedDate(date);
    Notify(GCN_DATECHANGED);
}

void CGridCalendar::OnPicked()
{
    if (!calendar() || !m_pOwner)
        return;
    m_pOwner->m_date = COleDateTime::FromQDateTime(QDateTime(calendar()->selectedDate(), QTime(0, 0)));
    Notify(GCN_DATECHANGED);
    Show(false);
}

void CGridCalendar::Show(bool show)
{
    if (!calendar())
        return;
    calendar()->setVisible(show);
    Notify(show ? GCN_SHOWN : GCN_HIDDEN);
}

bool CGridCalendar::IsVisible() const
{
    return calendar() && calendar()->isVisible();
}

void CGridCalendar::Notify(WORD code)
{
    if (m_pOwner)
        m_pOwner->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDC_GRID_CALENDAR), code), LPARAM(m_hWnd));
}
