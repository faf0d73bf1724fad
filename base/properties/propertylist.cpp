/*
 * Paints a two-column list and turns mouse, keyboard and child-control events into changes of the
 * selected row. A selection goes through SetCurSel to PlaceEditor, which lays one shared line edit
 * over the value. The editor and the drop-down answer with WM_COMMAND; WindowProc hands these to
 * the methods that store the value in the row, and NotifyChanged then tells the active view. Three
 * indexes tie this together: m_nCurSel is the selected row, m_nEditorRow the row the editor was
 * last placed for, and m_nAppliedRow the row whose drop-down choice has been dealt with.
 */
#include "base/properties/propertylist.h"

#include "base/properties/dispproperty.h"
#include "base/properties/inplace.h"
#include "base/ui/appdata.h"
#include "base/ui/hcdialog.h"
#include "platform/com/olepicture.h"
#include "platform/core/context.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/wintypes.h"

#include <QAbstractScrollArea>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

// --- the window ----------------------------------------------------------------------------

class CPropertyListView : public QAbstractScrollArea {
public:
    explicit CPropertyListView(CPropertyList* list, QWidget* parent) : QAbstractScrollArea(parent), m_list(list)
    {
        setFrameShape(QFrame::StyledPanel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setMouseTracking(true);
        // Setting m_nEditorRow to -1 makes PlaceEditor treat the selected row as newly chosen, so
        // the editor is laid out again at the scrolled position with the row's stored text. With
        // no selection both indexes are -1 and PlaceEditor returns at once.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            m_list->m_nEditorRow = -1;
            m_list->PlaceEditor();
            viewport()->update();
        });
    }
    int firstRow() const { return verticalScrollBar()->value(); }
    void updateRange()
    {
        // Counts whole rows, so the last row can be scrolled fully into view. A viewport of 100
        // pixels with 19-pixel rows shows 5; with 8 rows in the list the scroll bar runs from 0 to
        // 3.
        const int h = m_list->RowHeight();
        const int visible = h ? viewport()->height() / h : 0;
        verticalScrollBar()->setRange(0, std::max(0, m_list->GetCount() - visible));
        verticalScrollBar()->setPageStep(std::max(1, visible));
    }
    int rowAt(int y) const
    {
        const int h = m_list->RowHeight();
        const int row = firstRow() + y / h;
        // Integer division rounds towards zero, so a y of -5 would give the first visible row;
        // hence the separate test for y. A point below the last row also gives -1.
        return y >= 0 && row < m_list->GetCount() ? row : -1;
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        updateRange();
        // The right edge of the value column moves with the viewport, and PlaceEditor skips a row
        // the editor is already on, so a visible editor is resized here. Its text stays as typed.
        if (m_list->m_editor && m_list->m_editor->isVisible() && m_list->m_nCurSel >= 0)
            m_list->m_editor->setGeometry(m_list->EditorRect(m_list->m_nCurSel));
        m_list->PlaceEditor();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // A right press ends a press on the button as a release over it would.
        if (m_list->m_bButtonPressed && e->button() == Qt::RightButton) {
            mouseReleaseEvent(e);
            return;
        }
        if (e->button() != Qt::LeftButton)
            return;
        // The button lies inside the selected row, so it is tested before the row. ButtonRect is
        // empty when the selected row has no button.
        const QRect button = m_list->ButtonRect();
        if (button.isValid() && button.contains(e->position().toPoint())) {
            m_list->m_bButtonPressed = true; // the action runs when released over the button
            viewport()->update();
            return;
        }
        const int row = rowAt(e->position().toPoint().y());
        if (row >= 0)
            m_list->SetCurSel(row);
        setFocus();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!m_list->m_bButtonPressed)
            return;
        // The flag is cleared before the action runs, because OnButtonClick can open a modal
        // dialog and the button must not count as held meanwhile. The y passed on is the top of a
        // drop-down: in 19-pixel rows the third visible row has its button from 38 to 55, so 56 is
        // passed.
        m_list->m_bButtonPressed = false;
        viewport()->update();
        const QRect button = m_list->ButtonRect();
        if (button.contains(e->position().toPoint()))
            m_list->OnButtonClick(button.bottom() + 1);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Leaving the pressed button cancels the press.
        if (m_list->m_bButtonPressed && !m_list->ButtonRect().contains(e->position().toPoint())) {
            m_list->m_bButtonPressed = false;
            viewport()->update();
        }
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (m_list->m_bButtonPressed && e->key() != Qt::Key_Escape)
            return; // keys wait while the button is held
        const int count = m_list->GetCount();
        switch (e->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_list->m_editor && m_list->m_editor->isVisible() && hasFocus())
                m_list->m_editor->setFocus();
            return;
        case Qt::Key_Up:
            if (m_list->m_nCurSel > 0)
                m_list->SetCurSel(m_list->m_nCurSel - 1);
            return;
        case Qt::Key_Down:
            if (m_list->m_nCurSel + 1 < count)
                m_list->SetCurSel(m_list->m_nCurSel + 1);
            return;
        case Qt::Key_Home:
            if (count)
                m_list->SetCurSel(0);
            return;
        case Qt::Key_End:
            if (count)
                m_list->SetCurSel(count - 1);
            return;
        default: QAbstractScrollArea::keyPressEvent(e);
        }
    }
    bool viewportEvent(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            const int row = rowAt(help->pos().y());
            CSingleProperty* p = row >= 0 && help->pos().x() <= m_list->m_nNameWidth ? m_list->GetProperty(row) : nullptr;
            if (p && !p->m_strDescription.isEmpty()) {
                QString text = p->m_strDescription;
                text.replace(u'\r', u' ').replace(u'\n', u' ');
                QToolTip::showText(help->globalPos(), text, viewport());
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return QAbstractScrollArea::viewportEvent(e);
    }

private:
    CPropertyList* m_list;
};

namespace {

enum : UINT {
    IDS_PROPERTY_PICTURE_FILES = 49081,
    IDS_PROPERTY_FILE_NOT_FOUND = 49082,
    IDS_PROPERTY_PICTURE_FAILED = 49083,
};

// The colours of the list.
QColor windowColour(const QWidget* w)
{
    return w->palette().color(QPalette::Base);
}
QColor textColour(const QWidget* w)
{
    return w->palette().color(QPalette::Text);
}
QColor lineColour(const QWidget* w)
{
    return w->palette().color(QPalette::Button);
}

// A colour of the system by its index (the value of a colour with its top bit set).
QColor systemColour(const QWidget* w, DWORD index)
{
    const QPalette& p = w->palette();
    // System colours are mapped to roles of the widget's palette, so they follow the palette in
    // use. A stored 0x80000005 arrives here as 5 and gives the Base colour; an index without a
    // case is drawn in the button colour.
    switch (index) {
    case 5: return p.color(QPalette::Base); // window
    case 6: return p.color(QPalette::Shadow); // window frame
    case 8: return p.color(QPalette::Text); // window text
    case 13: return p.color(QPalette::Highlight);
    case 14: return p.color(QPalette::HighlightedText);
    case 16: return p.color(QPalette::Dark); // button shadow
    case 18: return p.color(QPalette::ButtonText);
    default: return p.color(QPalette::Button); // button face and the rest
    }
}

QColor fromColorRef(DWORD n)
{
    return QColor(GetRValue(n), GetGValue(n), GetBValue(n));
}

// A raised edge is light at the top and left and dark at the bottom and right. A pressed button
// swaps the two pens and moves the glyph one pixel down and right, so it looks sunk. Kinds other
// than pbDropDown get three dots.
void drawButton(QPainter& p, const QWidget* w, QRect r, int kind, bool pressed)
{
    p.fillRect(r, w->palette().color(QPalette::Button));
    p.setPen(pressed ? w->palette().color(QPalette::Dark) : w->palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(pressed ? w->palette().color(QPalette::Light) : w->palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(w->palette().color(QPalette::ButtonText));
    p.setBrush(w->palette().color(QPalette::ButtonText));
    const QPoint c = r.center() + (pressed ? QPoint(1, 1) : QPoint(0, 0));
    if (kind == pbDropDown) {
        const QPoint tri[] = {c + QPoint(-3, -1), c + QPoint(3, -1), c + QPoint(0, 2)};
        p.drawPolygon(tri, 3);
    } else {
        for (int dx : {-3, 0, 3})
            p.drawRect(c.x() + dx - 1, c.y() + 1, 1, 1);
    }
    p.setBrush(Qt::NoBrush);
}

} // namespace

void CPropertyListView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QRect client = viewport()->rect();
    if (m_list->m_bPlacing)
        return;
    const int h = m_list->RowHeight();
    const int nameWidth = m_list->m_nNameWidth;
    int y = 0;
    for (int row = firstRow(); row < m_list->GetCount() && y < client.height(); ++row, y += h) {
        const CSingleProperty* prop = m_list->GetProperty(row);
        const bool selected = row == m_list->m_nCurSel;
        const QRect item(0, y, client.width(), h);
        const QRect name(0, y, nameWidth, h);
        QRect value(nameWidth, y, client.width() - nameWidth, h);
        p.fillRect(name, selected ? palette().color(QPalette::Highlight) : windowColour(this));
        p.fillRect(value, windowColour(this));
        p.setPen(lineColour(this));
        p.drawLine(item.left(), item.bottom(), item.right(), item.bottom());
        p.drawLine(nameWidth - 1, item.top(), nameWidth - 1, item.bottom());
        p.setPen(selected ? palette().color(QPalette::HighlightedText) : textColour(this));
        const QRect nameText = name.adjusted(3, 1, -1, -1);
        p.drawText(nameText, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(prop->m_strName, Qt::ElideRight, nameText.width()));
        value = value.adjusted(1, 1, -1, -1);
        const int vh = value.height();
        if (prop->m_nKind == pkColor) {
            const QRect swatch(value.left() + 1, value.top() + 1, vh - 2, vh - 3);
            const DWORD n = DWORD(prop->m_varValue.lVal);
            QBrush brush;
            // The order of the tests matters: 0xFFFFFFFF, hatched like an empty value, also has
            // its top bit set and would otherwise be looked up as a system colour.
            if (prop->m_varValue.vt == VT_EMPTY || n == 0xFFFFFFFFu)
                brush = QBrush(palette().color(QPalette::Shadow), Qt::FDiagPattern);
            else if (n & 0x80000000u)
                brush = QBrush(systemColour(this, n & 0x7FFFFFFFu));
            else
                brush = QBrush(fromColorRef(n));
            p.setPen(textColour(this));
            p.setBrush(brush);
            p.drawRect(swatch.adjusted(0, 0, -1, -1));
            p.setBrush(Qt::NoBrush);
            // The text starts to the right of the swatch. With 19-pixel rows and a name width of
            // 100, value.left() is 101 and vh is 17, so the text area begins at 119, the same left
            // edge that EditorRect gives the editor.
            value.setLeft(value.left() + vh + 1);
        }
        const int kind = prop->GetButtonKind();
        if (selected && kind != pbNone) {
            // vh is two less than the row height, so the additions bring the button back to the
            // full height and to the viewport's edge. With 19-pixel rows in a 300-pixel viewport
            // it is 18 by 19 pixels, from x 282 to 299.
            const QRect button(value.right() - vh + 1, value.top() - 1, vh + 1, vh + 2);
            drawButton(p, this, button, kind, m_list->m_bButtonPressed);
            value.setRight(value.right() - vh - 1);
        }
        p.setPen(textColour(this));
        p.drawText(value.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(prop->GetDisplayText(), Qt::ElideRight, value.width() - 2));
    }
    if (y < client.height())
        p.fillRect(QRect(0, y, client.width(), client.height() - y), windowColour(this));
}

namespace {

// The context's dialogs: the common ones until a test puts its own answers in place.
struct ContextPropertyDialogs : PropertyDialogs {
    ContextPropertyDialogs()
        : PropertyDialogs{[](COLORREF& colour) {
                              CColorDialogEx dlg(colour);
                              if (dlg.DoModal() != IDOK)
                                  return false;
                              colour = dlg.GetColor();
                              return true;
                          },
                          [](LOGFONT& lf) {
                              CFontDialogEx dlg(&lf);
                              dlg.m_bHideColor = true;
                              if (dlg.DoModal() != IDOK)
                                  return false;
                              lf = dlg.m_lf;
                              return true;
                          },
                          [](QString& name) {
                              CFileDialogEx dlg(TRUE, QString(), QString(), 0, AfxLoadString(IDS_PROPERTY_PICTURE_FILES));
                              if (dlg.DoModal() != IDOK)
                                  return false;
                              name = dlg.GetPathName();
                              return true;
                          }}
    {}
};

} // namespace

PropertyDialogs& extPropertyDialogs()
{
    return zemState<ContextPropertyDialogs>();
}

// --- the list ----------------------------------------------------------------------------------

CPropertyList::CPropertyList() = default;

CPropertyList::~CPropertyList()
{
    if (m_dropDown)
        delete m_dropDown; // a top-level pop-up, not a child
}

BOOL CPropertyList::Create(QWidget* parent, UINT nID)
{
    if (m_hWnd)
        return FALSE;
    m_view = new CPropertyListView(this, parent);
    Attach(m_view);
    SetDlgCtrlID(int(nID));
    return TRUE;
}

int CPropertyList::RowHeight() const
{
    return m_view ? m_view->fontMetrics().height() + 3 : 16;
}

CSingleProperty* CPropertyList::GetProperty(int index) const
{
    return index >= 0 && index < GetCount() ? m_rows[size_t(index)].get() : nullptr;
}

int CPropertyList::AddProperty(CSingleProperty* row)
{
    // The list owns the row from here on, even if the insertion throws. upper_bound puts a row
    // after those with an equal name, so equal names keep the order in which they were added. The
    // comparison is by character code, so "Z" comes before "a".
    std::unique_ptr<CSingleProperty> owned(row);
    auto at = std::upper_bound(m_rows.begin(), m_rows.end(), row->m_strName,
                               [](const QString& name, const auto& r) { return name < r->m_strName; });
    const int index = int(at - m_rows.begin());
    m_rows.insert(at, std::move(owned));
    // Indexes at or after the new row move down with their rows. With Caption and Width in the
    // list and Width selected (1), adding Height inserts at 1 and the selection becomes 2;
    // otherwise it would jump to Height. An index of -1 stays as it is.
    if (m_nCurSel >= index)
        ++m_nCurSel;
    if (m_nEditorRow >= index)
        ++m_nEditorRow;
    if (m_view) {
        m_view->updateRange();
        Repaint();
    }
    return index;
}

void CPropertyList::ResetContent()
{
    // Hidden while the rows still exist: losing the focus can bring EN_KILLFOCUS, and
    // TakeEditorText needs the selected row to store what was typed.
    if (m_editor)
        m_editor->hide();
    m_rows.clear();
    m_nCurSel = m_nEditorRow = m_nAppliedRow = -1;
    if (m_view) {
        m_view->updateRange();
        Repaint();
    }
}

void CPropertyList::SetCurSel(int index)
{
    // An index outside the list means no selection, and PlaceEditor then hides the editor.
    // Choosing the row the editor was already placed for repaints but leaves the editor and its
    // text alone.
    m_nCurSel = index >= 0 && index < GetCount() ? index : -1;
    Repaint();
    PlaceEditor();
}

void CPropertyList::Repaint()
{
    if (m_view)
        m_view->viewport()->update();
}

void CPropertyList::CalcNamePartWidth()
{
    int widest = 0;
    if (m_view)
        for (const auto& r : m_rows)
            widest = std::max(widest, m_view->fontMetrics().horizontalAdvance(r->m_strName));
    // Names are painted with 4 pixels of margin inside the column, so 8 extra keep the widest one
    // from being shortened: 72 pixels of text give a column of 80. Names of rows added later are
    // not measured until this is called again.
    m_nNameWidth = widest ? widest + 8 : 100;
    Repaint();
    PlaceEditor();
}

void CPropertyList::UpdateEditor(int, CSingleProperty* row)
{
    // The row must be the selected one, as the index is not looked at. Clearing the modified mark
    // keeps TakeEditorText from storing a text the user did not type.
    if (!m_editor || !m_editor->isVisible() || !row)
        return;
    m_editor->setText(row->GetDisplayText());
    m_editor->setModified(false);
}

void CPropertyList::RefreshEditor(CSingleProperty* row)
{
    UpdateEditor(m_nCurSel, row);
    Repaint();
}

QRect CPropertyList::EditorRect(int row) const
{
    // With 19-pixel rows, a name width of 100, a 300-pixel viewport and first visible row 1, row 3
    // gives x 101, y 39, height 17 and right edge 297. A button moves the right edge to 280; a
    // colour row starts behind its swatch, at 119. The width is 0 at first because setRight fixes
    // it afterwards.
    const int h = RowHeight();
    QRect r(m_nNameWidth + 1, (row - m_view->firstRow()) * h + 1, 0, h - 2);
    r.setRight(m_view->viewport()->width() - 3);
    const CSingleProperty* p = GetProperty(row);
    if (p && p->GetButtonKind() != pbNone)
        r.setRight(r.right() - (h - 2));
    if (p && p->m_nKind == pkColor)
        r.setLeft(r.left() + h - 1);
    return r;
}

QRect CPropertyList::ButtonRect() const
{
    const CSingleProperty* p = GetProperty(m_nCurSel);
    if (!m_view || !p || p->GetButtonKind() == pbNone)
        return {};
    const int h = RowHeight();
    const int right = m_view->viewport()->width();
    return QRect(right - h, (m_nCurSel - m_view->firstRow()) * h, h, h - 1);
}

void CPropertyList::PlaceEditor()
{
    if (!m_view || m_nCurSel == m_nEditorRow)
        return;
    // Recorded before the editor is touched, so a call that comes back in while the editor is
    // being hidden or filled returns at the first test.
    m_nEditorRow = m_nCurSel;
    if (!m_editor) {
        m_editor = CreatePropEditor(this, m_view->viewport());
    }
    if (m_editor->isVisible()) {
        m_editor->hide();
        Repaint();
    }
    CSingleProperty* row = GetProperty(m_nCurSel);
    if (!row)
        return;
    m_bPlacing = true;
    m_editor->setGeometry(EditorRect(m_nCurSel));
    m_editor->setText(row->GetDisplayText());
    m_editor->setModified(false);
    m_editor->selectAll();
    m_editor->setReadOnly(row->m_bTextLocked);
    m_editor->show();
    m_editor->raise();
    m_bPlacing = false;
}

CView* extGetActivePropertyView()
{
    auto* frame = dynamic_cast<CFrameWnd*>(extGetActiveWnd());
    return frame ? frame->GetActiveView() : nullptr;
}

// SendMessage returns after the view has handled the change. The row is passed as a plain pointer
// and stays the list's. ClearRow and ApplyChoice, among others, use it again afterwards, so the
// handler must not empty the list.
void CPropertyList::NotifyChanged(CSingleProperty* row)
{
    // Only the active view writes to the object; without one the change stays in the row.
    if (CView* view = extGetActivePropertyView())
        view->SendMessage(WM_PROPERTY_CHANGED, WPARAM(row->m_dispid), LPARAM(row));
}

void CPropertyList::TakeEditorText()
{
    CSingleProperty* row = GetProperty(m_nCurSel);
    if (!row || !m_editor || !m_editor->isModified())
        return;
    row->SetFromText(m_editor->text());
    // Cleared before the view is told: if the handler moves the focus and this method runs again,
    // the second run finds nothing to store.
    m_editor->setModified(false);
    NotifyChanged(row);
    // m_nEditorRow still equals m_nCurSel, so PlaceEditor will not bring the editor back on this
    // row until, for example, ShowAgain or scrolling resets the index.
    m_editor->hide();
    Repaint();
}

void CPropertyList::ClearRow()
{
    CSingleProperty* row = GetProperty(m_nCurSel);
    if (!row)
        return;
    // Rows of these kinds keep their value and get their text back in the editor. The test relies
    // on the order of the enumerators: a kind inserted between pkAlign and pkPagePrint would be
    // covered too.
    if (row->m_nKind >= pkAlign && row->m_nKind <= pkPagePrint) {
        UpdateEditor(m_nCurSel, row);
        return;
    }
    // An empty object reference: how a picture or a font is removed.
    row->m_varValue.Clear();
    row->m_varValue.vt = VT_DISPATCH;
    row->m_varValue.pdispVal = nullptr;
    NotifyChanged(row);
    RefreshEditor(row);
}

void CPropertyList::ShowAgain()
{
    // Brings the editor back on the same row. The request is posted, not sent, so PlaceEditor runs
    // after the editor's present notification has been dealt with. The list's own handle in lParam
    // tells WindowProc to call PlaceEditor instead of ApplyChoice.
    m_nEditorRow = -1;
    PostMessage(WM_COMMAND, MAKEWPARAM(WORD(IDC_PROP_DROPDOWN), LBN_SELCHANGE), LPARAM(m_hWnd));
}

void CPropertyList::ApplyChoice()
{
    if (m_nCurSel == m_nAppliedRow)
        return; // the drop-down reports one choice more than once
    m_nAppliedRow = m_nCurSel;
    CSingleProperty* row = GetProperty(m_nCurSel);
    if (!row || !m_dropDown || m_dropDown->currentRow() < 0)
        return;
    if (!row->ApplyChoice(m_dropDown->currentRow()))
        return;
    NotifyChanged(row);
    RefreshEditor(row);
}

void CPropertyList::ShowDropDown(CSingleProperty* row, int y)
{
    if (!m_dropDown)
        m_dropDown = CreateFloatListBox(this, m_view->font());
    if (m_editor)
        m_editor->selectAll();
    // Without the reset, a second choice on the same row would be taken for a repeat and dropped
    // by ApplyChoice.
    m_nAppliedRow = -1;
    ShowFloatListBox(m_dropDown, row->GetChoices(), row->GetChoiceIndex(),
                     QRect(m_view->viewport()->mapToGlobal(QPoint(m_nNameWidth, y)),
                           QSize(m_view->viewport()->width() - m_nNameWidth, 0)));
}

void CPropertyList::ChooseColor(CSingleProperty* row)
{
    COLORREF colour = COLORREF(row->m_varValue.lVal);
    if (!extPropertyDialogs().chooseColor(colour))
        return;
    // Keeps the three colour bytes. paintEvent reads a value with its top bit set as a system
    // colour index, so the chosen colour must be stored as plain RGB.
    row->m_varValue.lVal = LONG(colour & 0x00FFFFFFu);
    UpdateEditor(m_nCurSel, row);
    NotifyChanged(row);
    Repaint();
}

void CPropertyList::ChooseFont(CSingleProperty* row)
{
    IDispatch* font = row->m_varValue.vt == VT_DISPATCH ? row->m_varValue.pdispVal : nullptr;
    LOGFONT lf;
    try {
        FontDispToLogFont(font, lf);
    } catch (...) {
        // A font that cannot be read opens the dialog on what could be read.
    }
    if (!extPropertyDialogs().chooseFont(lf))
        return;
    // The change is made on the font object itself; nothing to announce.
    LogFontToFontDisp(lf, font);
    if (m_editor && m_editor->isVisible()) {
        m_editor->setText(lf.FaceName());
        m_editor->setModified(false);
    }
    Repaint();
}

void CPropertyList::ChoosePicture(CSingleProperty* row)
{
    QString fileName;
    if (!extPropertyDialogs().choosePictureFile(fileName))
        return;
    // Clear releases the old object; writing over pdispVal without it would leak the reference.
    row->m_varValue.Clear();
    row->m_varValue.vt = VT_DISPATCH;
    row->m_varValue.pdispVal = nullptr;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        AfxMessageBox(AfxLoadString(IDS_PROPERTY_FILE_NOT_FOUND));
        RefreshEditor(row);
        return;
    }
    void* picture = nullptr;
    if (FAILED(OleLoadPictureFromBytes(file.readAll(), IID_IDispatch, &picture))) {
        AfxMessageBox(AfxLoadString(IDS_PROPERTY_PICTURE_FAILED));
        RefreshEditor(row);
        return;
    }
    // The reference that came with the loaded picture passes to the variant, so it is not counted
    // again here. The cast is right because IID_IDispatch was asked for.
    row->m_varValue.pdispVal = static_cast<IDispatch*>(picture);
    NotifyChanged(row);
    RefreshEditor(row);
}

void CPropertyList::OnButtonClick(int y)
{
    CSingleProperty* row = GetProperty(m_nCurSel);
    if (!row)
        return;
    switch (row->m_nKind) {
    case pkColor: ChooseColor(row); break;
    case pkFont: ChooseFont(row); break;
    case pkPicture: ChoosePicture(row); break;
    case pkCustom:
        NotifyChanged(row); // the view opens its own editor
        Repaint();
        break;
    default:
        if (row->GetButtonKind() == pbDropDown)
            ShowDropDown(row, y);
        break;
    }
}

LRESULT CPropertyList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The control's id is in the low word of wParam and the notification code in the high word.
    // Editor codes without a handler are also answered with 0, while messages of other controls go
    // on to CWnd.
    if (message == WM_COMMAND) {
        const WORD id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDC_PROP_EDITOR) {
            if (code == EN_KILLFOCUS)
                TakeEditorText();
            else if (code == EN_PROP_CLEAR)
                ClearRow();
            else if (code == EN_PROP_ENTER)
                ShowAgain();
            return 0;
        }
        if (id == IDC_PROP_DROPDOWN && code == LBN_SELCHANGE) {
            if (HWND(lParam) == m_hWnd)
                PlaceEditor(); // reflected to the list's own selection
            else
                ApplyChoice();
            return 0;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
