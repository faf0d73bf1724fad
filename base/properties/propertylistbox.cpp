/*
 * Shows categories that open and close over their settings, and edits the selected setting in
 * place. m_rows is the flat list of rows now on show, a category followed by its settings while it
 * is expanded; painting, hit tests and selection work on it. SetCurSel calls PlaceEditor, which
 * lays the shared editor over the value and tells the parent. Typed text comes back by WM_COMMAND
 * to TakeEditorText, a list choice to ApplyChoice; both call OnItemChanging before the value is
 * set and OnItemChanged if it changed. The calendar works through m_date and the editor's text, so
 * a date is stored by the same path as typing.
 */
#include "base/properties/propertylistbox.h"

#include "base/controls/calendar.h"
#include "base/foundation/datetext.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/wintypes.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {
// Width of the strip at the left edge of a row. It holds the box that shows whether a category is
// open, and the name of a setting starts behind it, so x positions add it to m_nNameWidth.
constexpr int kGutter = 15;
}

// --- rows ----------------------------------------------------------------------------------

PropertyButtonType CPropertyListBoxItem::GetButtonType() const
{
    // The type number also selects the action in OnButtonClick: 5 and 6 open the calendar, 10 and
    // 11 the drop-down list. A number that is not listed here has no button.
    switch (m_nType) {
    case 5:
    case 6:
    case 10:
    case 11: return pbtDropDown;
    case 7:
    case 8:
    case 9: return pbtDots;
    case 13: return pbtGlyph3;
    default: return pbtNone;
    }
}

QString CPropertyListBoxItem::GetBoolChoices() const
{
    enum : UINT { IDS_PROPERTY_YES_NO = 49881 }; // the choices of a Boolean, true first
    return CResources::LoadString(IDS_PROPERTY_YES_NO);
}

QStringList CPropertyListBoxItem::FillListBox() const
{
    const QString choices = m_nType == 10 ? GetBoolChoices() : m_nType == 11 ? GetListChoices() : QString();
    // Splitting an empty text would give a list with one empty entry, so that case is handled
    // apart. "A|B|C" gives three entries, and for type 11 SetValueListbox stores the position, 0
    // to 2.
    return choices.isEmpty() ? QStringList() : choices.split(u'|');
}

int CPropertyListBoxProperty::GetListBoxSelection() const
{
    // True is entry 0 and false entry 1, in the order of GetBoolChoices; ApplyChoice turns entry 0
    // back into true. A variant that is not Boolean counts as false.
    if (m_nType == 10)
        return m_varValue.vt == VT_BOOL && m_varValue.boolVal ? 0 : 1;
    if (m_nType == 11)
        return m_varValue.vt == VT_I4 ? m_varValue.lVal : -1;
    return -1;
}

// Returns whether the value changed, which decides if ApplyChoice calls OnItemChanged. A variant
// of another type is emptied, made Boolean and reported as changed, even when the new value is
// false. VARIANT_TRUE is -1, so the present value is compared with VARIANT_FALSE and not with 1.
bool CPropertyListBoxProperty::SetValueBoolean(bool value)
{
    if (m_varValue.vt != VT_BOOL) {
        m_varValue.Clear();
        m_varValue = false;
    } else if ((m_varValue.boolVal != VARIANT_FALSE) == value) {
        return false;
    }
    m_varValue.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return true;
}

void CPropertyListBoxProperty::ToggleValueBoolean()
{
    SetValueBoolean(!(m_varValue.vt == VT_BOOL && m_varValue.boolVal));
}

bool CPropertyListBoxProperty::SetValueListbox(int index)
{
    if (m_varValue.vt == VT_I4 && m_varValue.lVal == index)
        return false;
    m_varValue = LONG(index);
    return true;
}

COleDateTime CPropertyListBoxProperty::GetDateTimeValue() const
{
    if (m_varValue.vt == VT_DATE)
        return COleDateTime(m_varValue.date);
    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    return none;
}

CPropertyListBoxCategory::~CPropertyListBoxCategory()
{
    // The category owns its settings. A list's m_rows can hold pointers to them, so these must be
    // taken out before the category is destroyed.
    for (CPropertyListBoxProperty* s : m_settings)
        delete s;
    m_settings.clear();
}

// --- the window ----------------------------------------------------------------------------

class CPropertyListBoxView : public QAbstractScrollArea {
public:
    CPropertyListBoxView(CPropertyListBox* list, QWidget* parent) : QAbstractScrollArea(parent), m_list(list)
    {
        setFrameShape(QFrame::StyledPanel);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::StrongFocus);
        // The editor moves with its row and keeps the text being typed. When the row is above the
        // first visible one, ItemRect gives a negative top and the editor leaves the viewport with
        // it.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            if (m_list->m_editor && m_list->m_editor->isVisible())
                m_list->m_editor->move(m_list->m_editor->x(), m_list->ItemRect(m_list->m_nCurSel).top() + 1);
            viewport()->update();
        });
    }
    int firstRow() const { return verticalScrollBar()->value(); }
    void updateRange()
    {
        // Rows differ in height, so the range does not depend on how many fit: each row can be
        // scrolled to the top, and 8 rows give 0 to 7. The inner max keeps the page step from
        // dividing by zero.
        verticalScrollBar()->setRange(0, std::max(0, m_list->GetCount() - 1));
        verticalScrollBar()->setPageStep(std::max(1, viewport()->height() / std::max(1, m_list->RowHeight(0))));
    }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        updateRange();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (m_list->m_bButtonPressed && e->button() == Qt::RightButton)
            mouseReleaseEvent(e); // the end of the press, as a release over the button
        else
            click(e, false);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const bool left = !m_list->ButtonRect().contains(e->position().toPoint());
        if (left && m_list->m_bButtonPressed) {
            m_list->m_bButtonPressed = false; // cancelled: the mouse left the button
            viewport()->update();
        }
    }
    // Qt delivers the second press of a double click as this event instead of a press, so click
    // has to handle the button in this case too.
    void mouseDoubleClickEvent(QMouseEvent* e) override { click(e, true); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!m_list->m_bButtonPressed)
            return;
        m_list->m_bButtonPressed = false;
        viewport()->update();
        const QRect button = m_list->ButtonRect();
        if (button.contains(e->position().toPoint()))
            m_list->OnButtonClick(m_list->GetItem(m_list->m_nCurSel), button.bottom() + 1);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() != Qt::Key_Escape && m_list->m_bButtonPressed)
            return; // swallowed while the button is held
        CPropertyListBoxItem* item = m_list->GetItem(m_list->m_nCurSel);
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (item && item->IsCategory())
                m_list->ToggleCategory(m_list->m_nCurSel);
            else if (m_list->m_editor && m_list->m_editor->isVisible() && hasFocus())
                m_list->m_editor->setFocus();
            return;
        case Qt::Key_Space:
            if (item && item->IsCategory())
                m_list->ToggleCategory(m_list->m_nCurSel);
            return;
        case Qt::Key_Up:
            if (m_list->m_nCurSel > 0)
                m_list->SetCurSel(m_list->m_nCurSel - 1);
            return;
        case Qt::Key_Down:
            if (m_list->m_nCurSel + 1 < m_list->GetCount())
                m_list->SetCurSel(m_list->m_nCurSel + 1);
            return;
        default: QAbstractScrollArea::keyPressEvent(e);
        }
    }

private:
    void click(QMouseEvent* e, bool twice)
    {
        if (e->button() != Qt::LeftButton)
            return;
        const QPoint pos = e->position().toPoint();
        const int row = m_list->RowAt(pos.y());
        CPropertyListBoxItem* item = m_list->GetItem(row);
        if (!item)
            return;
        // A category opens or closes on a press in the gutter, x 0 to 14, or on a double click
        // anywhere in its row. A single click on its name selects it.
        if (item->IsCategory()) {
            if (twice || pos.x() < kGutter)
                m_list->ToggleCategory(row);
            else
                m_list->SetCurSel(row);
            setFocus();
            return;
        }
        // The button belongs to the selected row, so the first click on another row selects it and
        // a later one can press its button.
        if (row == m_list->m_nCurSel && item->HasButton() && m_list->ButtonRect().contains(pos)) {
            m_list->m_bButtonPressed = true; // the action runs when released over the button
            viewport()->update();
            return;
        }
        // A double click on the name of a type 10 setting switches its value. With a name width of
        // 100 the name spans x 15 to 114. SetCurSel below does not refill the editor for a row
        // that is already selected, so its text is replaced here.
        if (twice && item->m_nType == 10 && pos.x() >= kGutter && pos.x() < m_list->m_nNameWidth + kGutter) {
            item->ToggleValueBoolean();
            if (m_list->m_editor && m_list->m_editor->isVisible()) {
                m_list->m_editor->setText(item->GetValueText());
                m_list->m_editor->setModified(false);
            }
        }
        m_list->SetCurSel(row);
        setFocus();
    }

    CPropertyListBox* m_list;
};

void CPropertyListBoxView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QRect client = viewport()->rect();
    const QPalette& pal = palette();
    const QColor gutter = pal.color(QPalette::Button);
    const int nameWidth = m_list->m_nNameWidth;
    int bottom = 0;
    for (int row = firstRow(); row < m_list->GetCount(); ++row) {
        // Category rows are measured with a bold font, so positions come from ItemRect and not
        // from a multiple of one height. bottom remembers where the last row ended, for the fill
        // after the loop.
        const QRect r = m_list->ItemRect(row);
        if (r.top() >= client.height())
            break;
        bottom = r.bottom() + 1;
        const CPropertyListBoxItem* item = m_list->GetItem(row);
        const bool selected = row == m_list->m_nCurSel;
        if (item->IsCategory()) {
            p.fillRect(r, gutter);
            const QRect box(r.left() + 2, r.center().y() - 4, 8, 8);
            p.setPen(pal.color(QPalette::Dark));
            p.fillRect(box, pal.color(QPalette::Base));
            p.drawRect(box);
            p.setPen(pal.color(QPalette::Text));
            p.drawLine(box.left() + 2, box.center().y(), box.right() - 2, box.center().y());
            // The horizontal line alone is a minus; the vertical one added for a closed category
            // makes it a plus.
            if (!item->IsExpanded())
                p.drawLine(box.center().x(), box.top() + 2, box.center().x(), box.bottom() - 2);
            QFont bold = p.font();
            bold.setBold(true);
            p.setFont(bold);
            p.setPen(pal.color(QPalette::Dark));
            const QRect text = r.adjusted(kGutter, 0, 0, 0);
            const QString name = p.fontMetrics().elidedText(item->GetName(), Qt::ElideRight, text.width());
            p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, name);
            if (selected) {
                QRect focus = p.fontMetrics().boundingRect(text, Qt::AlignVCenter | Qt::AlignLeft, name);
                p.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
                p.drawRect(focus.adjusted(-1, 0, 1, 0));
            }
            p.setFont(font());
            continue;
        }
        p.fillRect(r, pal.color(QPalette::Base));
        p.fillRect(QRect(r.left(), r.top(), kGutter, r.height()), gutter);
        const QRect name(r.left() + kGutter, r.top(), nameWidth, r.height() - 1);
        QColor own;
        // A colour of the row's own applies to the value even while the row is selected, whereas
        // the name then takes the text colour of the highlight.
        const bool hasOwn = item->GetTextColor(own);
        if (selected) {
            p.fillRect(name, pal.color(QPalette::Highlight));
            p.setPen(pal.color(QPalette::HighlightedText));
        } else {
            p.setPen(hasOwn ? own : pal.color(QPalette::Text));
        }
        const QRect nameText = name.adjusted(3, 1, -1, -1);
        p.drawText(nameText, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(item->GetName(), Qt::ElideRight, nameText.width()));
        QRect value(name.right() + 1, r.top(), r.right() - name.right(), r.height() - 1);
        if (selected && item->HasButton())
            value.setRight(value.right() - r.height());
        p.setPen(hasOwn ? own : pal.color(QPalette::Text));
        p.drawText(value.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, item->GetValueText());
        if (selected && item->HasButton()) {
            const QRect button = m_list->ButtonRect();
            p.fillRect(button, gutter);
            p.setPen(pal.color(m_list->m_bButtonPressed ? QPalette::Light : QPalette::Dark));
            p.drawRect(button.adjusted(0, 0, -1, -1));
            p.setPen(pal.color(QPalette::ButtonText));
            p.setBrush(pal.color(QPalette::ButtonText));
            const QPoint c = button.center();
            if (item->GetButtonType() == pbtDropDown) {
                const QPoint tri[] = {c + QPoint(-3, -1), c + QPoint(3, -1), c + QPoint(0, 2)};
                p.drawPolygon(tri, 3);
            } else {
                for (int dx : {-3, 0, 3})
                    p.drawRect(c.x() + dx - 1, c.y() + 1, 1, 1);
            }
            p.setBrush(Qt::NoBrush);
        }
        // Drawn last, because the fills above would cover the row's bottom line and the column
        // divider.
        p.setPen(gutter);
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        p.drawLine(name.right(), r.top(), name.right(), r.bottom());
    }
    if (bottom < client.height())
        p.fillRect(QRect(0, bottom, client.width(), client.height() - bottom), pal.color(QPalette::Base));
}

// --- the list ------------------------------------------------------------------------------

CPropertyListBox::CPropertyListBox()
{
    m_date = COleDateTime::GetCurrentTime();
    m_date.SetDate(m_date.GetYear(), m_date.GetMonth(), m_date.GetDay());
}

CPropertyListBox::~CPropertyListBox()
{
    delete m_dropDown;
    delete m_calendar;
}

BOOL CPropertyListBox::Create(QWidget* parent, UINT nID)
{
    if (m_hWnd)
        return FALSE;
    m_view = new CPropertyListBoxView(this, parent);
    Attach(m_view);
    SetDlgCtrlID(int(nID));
    return TRUE;
}

CPropertyListBoxItem* CPropertyListBox::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? m_rows[size_t(index)] : nullptr;
}

// A bold font can be taller, so a category is measured with it. An index without a row gets the
// normal height, which lets updateRange ask for row 0 of an empty list.
int CPropertyListBox::RowHeight(int index) const
{
    const CPropertyListBoxItem* item = GetItem(index);
    QFont f = m_view ? m_view->font() : QFont();
    if (item && item->IsCategory())
        f.setBold(true);
    return QFontMetrics(f).height() + 4;
}

QRect CPropertyListBox::ItemRect(int index) const
{
    if (!m_view)
        return {};
    // Adds up the heights between the first visible row and the wanted one. With heights of 20 and
    // first visible row 2, row 4 is at y 40. For row 0 the loop runs over rows 0 and 1, and the
    // sum is negated to -40, above the viewport.
    int y = 0;
    const int first = m_view->firstRow();
    for (int i = std::min(first, index); i < std::max(first, index); ++i)
        y += RowHeight(i);
    if (index < first)
        y = -y;
    return QRect(0, y, m_view->viewport()->width(), RowHeight(index));
}

int CPropertyListBox::RowAt(int y) const
{
    if (!m_view || y < 0)
        return -1;
    for (int row = m_view->firstRow(), top = 0; row < GetCount(); ++row) {
        top += RowHeight(row);
        if (y < top)
            return row;
    }
    return -1;
}

QRect CPropertyListBox::ButtonRect() const
{
    const CPropertyListBoxItem* item = GetItem(m_nCurSel);
    if (!item || !item->HasButton())
        return {};
    const QRect r = ItemRect(m_nCurSel);
    return QRect(r.right() - r.height() + 1, r.top(), r.height(), r.height() - 1);
}

void CPropertyListBox::AddCategory(CPropertyListBoxCategory* category)
{
    // The settings are copied into m_rows at this point, so an expanded category should be filled
    // before it is added. Settings it gets later appear when it is next closed and opened.
    m_categories.emplace_back(category);
    m_rows.push_back(category);
    if (category->IsExpanded())
        for (CPropertyListBoxProperty* s : category->Settings())
            m_rows.push_back(s);
    if (m_view) {
        m_view->updateRange();
        m_view->viewport()->update();
    }
}

void CPropertyListBox::ResetContent()
{
    if (m_editor)
        m_editor->hide();
    // m_rows holds plain pointers to the categories and their settings, so it is emptied first.
    // PlaceEditor is not called, so the parent gets no PLBN_SELCHANGED for the lost selection.
    m_rows.clear();
    m_categories.clear();
    m_nCurSel = m_nEditorRow = m_nAppliedRow = -1;
    if (m_view) {
        m_view->updateRange();
        m_view->viewport()->update();
    }
}

void CPropertyListBox::SetCurSel(int index)
{
    m_nCurSel = GetItem(index) ? index : -1;
    if (m_view)
        m_view->viewport()->update();
    PlaceEditor();
}

void CPropertyListBox::TellParent()
{
    if (CWnd* parent = m_view ? CWnd::FromHandlePermanent(m_view->parentWidget()) : nullptr)
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID()), PLBN_SELCHANGED), LPARAM(m_hWnd));
}

void CPropertyListBox::PlaceEditor()
{
    // A call for the row the editor was last placed for does nothing, and the parent is not told
    // again. The index is recorded before the editor is touched, so a nested call while it is
    // being hidden ends here too.
    if (!m_view || m_nCurSel == m_nEditorRow)
        return;
    m_nEditorRow = m_nCurSel;
    if (!m_editor)
        m_editor = CreatePropEditor(this, m_view->viewport());
    if (m_editor->isVisible()) {
        m_editor->hide();
        m_view->viewport()->update();
    }
    CPropertyListBoxItem* item = GetItem(m_nCurSel);
    if (!item)
        return;
    if (item->IsCategory()) {
        TellParent();
        return;
    }
    const QRect r = ItemRect(m_nCurSel);
    const int h = r.height();
    // With a name width of 100, 20-pixel rows and a 300-pixel viewport, the editor runs from x 116
    // to 297. A button moves the right edge to 279, just before the left edge of ButtonRect at
    // 280; a colour row moves the left edge to 135.
    QRect e(m_nNameWidth + kGutter + 1, r.top() + 1, 0, h - 2);
    e.setRight(m_view->viewport()->width() - 3);
    if (item->HasButton())
        e.setRight(e.right() - (h - 2));
    if (item->IsColor())
        e.setLeft(e.left() + h - 1);
    m_editor->setGeometry(e);
    m_editor->setText(item->GetValueText());
    m_editor->setModified(false);
    m_editor->setReadOnly(item->IsTextLocked());
    // A row with a colour of its own shows its value in the editor in that colour too.
    QColor own;
    // Starts from the viewport's palette each time, so the colour of the row edited before does
    // not stay in the shared editor.
    QPalette pal = m_view->viewport()->palette();
    if (item->GetTextColor(own))
        pal.setColor(QPalette::Text, own);
    m_editor->setPalette(pal);
    m_editor->end(false);
    m_editor->show();
    TellParent();
}

void CPropertyListBox::ToggleCategory(int index)
{
    CPropertyListBoxItem* item = GetItem(index);
    if (!item)
        return;
    // The category is selected before m_rows changes. Rows are then added or removed below the
    // selection, so m_nCurSel keeps its meaning and the selected row is not among those that
    // vanish.
    if (index != m_nCurSel)
        SetCurSel(index);
    if (!item->IsCategory())
        return;
    auto* category = static_cast<CPropertyListBoxCategory*>(item);
    auto at = m_rows.begin() + index + 1;
    if (category->IsExpanded()) {
        // The settings of a category run up to the next category or the end of the list. In A, a1,
        // a2, B, closing A erases positions 1 and 2 and leaves A, B; opening it puts a1 and a2
        // back at position 1.
        auto end = std::find_if(at, m_rows.end(), [](CPropertyListBoxItem* r) { return r->IsCategory(); });
        m_rows.erase(at, end);
    } else {
        m_rows.insert(at, category->Settings().begin(), category->Settings().end());
    }
    category->SetExpanded(!category->IsExpanded());
    m_view->updateRange();
    m_view->viewport()->update();
}

void CPropertyListBox::OnButtonClick(CPropertyListBoxItem* item, int y)
{
    if (!item || item->IsReadOnly())
        return;
    switch (item->m_nType) {
    case 5:
    case 6: ShowDateDropDown(item, y); break;
    case 7: AfxMessageBox(QStringLiteral("Select File")); break;
    case 9: AfxMessageBox(QStringLiteral("Select Color Here")); break;
    case 10:
    case 11: ShowListDropDown(item, y); break;
    default: break;
    }
}

void CPropertyListBox::ShowListDropDown(CPropertyListBoxItem* item, int y)
{
    if (!m_dropDown)
        m_dropDown = CreateFloatListBox(this, m_view->font());
    if (m_editor)
        m_editor->selectAll();
    m_nAppliedRow = -1;
    const int left = m_nNameWidth + kGutter;
    ShowFloatListBox(m_dropDown, item->FillListBox(), item->GetListBoxSelection(),
                     QRect(m_view->viewport()->mapToGlobal(QPoint(left, y)),
                           QSize(m_view->viewport()->width() - left, 0)));
}

void CPropertyListBox::ShowDateDropDown(CPropertyListBoxItem* item, int y)
{
    const COleDateTime value = item->GetDateTimeValue();
    if (value.GetStatus() == COleDateTime::valid) {
        m_date = value;
    } else {
        m_date = COleDateTime::GetCurrentTime();
        m_date.SetDate(m_date.GetYear(), m_date.GetMonth(), m_date.GetDay());
    }
    const QPoint at = m_view->viewport()->mapToGlobal(QPoint(m_nNameWidth + kGutter, y));
    if (!m_calendar) {
        // The calendar works on m_date through this address, so m_date is set before FillSheet
        // runs. The destructor deletes the calendar in its body, while m_date still exists.
        m_calendar = new CCalendar(&m_date);
        m_calendar->Create(this, at);
    }
    m_calendar->widget()->move(at);
    m_calendar->FillSheet();
    // Sent to this window itself: WindowProc writes m_date into the editor and marks the text
    // modified. A setting without a date therefore shows today's as soon as the calendar opens.
    SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDC_PROP_CALENDAR), kCalChanged), LPARAM(m_calendar->widget()));
    m_calendar->Show(true);
}

void CPropertyListBox::TakeEditorText()
{
    CPropertyListBoxItem* item = GetItem(m_nCurSel);
    if (!item || !m_editor || !m_editor->isModified())
        return;
    // The mark is cleared first, so a further focus loss during the two callbacks does not store
    // the text twice. OnItemChanging runs while the item still has its old value; OnItemChanged
    // follows if SetValueText reports a change.
    m_editor->setModified(false);
    OnItemChanging(item);
    if (item->SetValueText(m_editor->text()))
        OnItemChanged(item);
    m_editor->hide();
    if (m_view)
        m_view->viewport()->update();
}

void CPropertyListBox::ApplyChoice()
{
    if (m_nCurSel == m_nAppliedRow)
        return; // one opening applies at most one choice
    // ShowListDropDown sets this index to -1 at each opening, so the same row can take a new
    // choice later.
    m_nAppliedRow = m_nCurSel;
    CPropertyListBoxItem* item = GetItem(m_nCurSel);
    if (!item || !m_dropDown || m_dropDown->currentRow() < 0)
        return;
    const int choice = m_dropDown->currentRow();
    OnItemChanging(item);
    const bool changed = item->m_nType == 10 ? item->SetValueBoolean(choice == 0) : item->SetValueListbox(choice);
    if (changed)
        OnItemChanged(item);
    if (m_editor && m_editor->isVisible()) {
        m_editor->setText(item->GetValueText());
        m_editor->setModified(false);
    }
    m_view->setFocus();
    m_view->viewport()->update();
}

void CPropertyListBox::OnShowAgain()
{
    // The messages are posted, so they run in this order after the present notification. The first
    // puts the editor back, since m_nEditorRow no longer matches a selected row; the second lets
    // NextRow move on if m_bNextRow is set.
    m_nEditorRow = -1;
    PostMessage(WM_COMMAND, MAKEWPARAM(WORD(IDC_PROP_DROPDOWN), LBN_SELCHANGE), LPARAM(m_hWnd));
    PostMessage(WM_COMMAND, MAKEWPARAM(WORD(IDC_PROP_EDITOR), EN_PROP_NEXT), LPARAM(m_hWnd));
}

void CPropertyListBox::NextRow()
{
    if (!m_bNextRow)
        return;
    // Settings of closed categories are not in m_rows, so they are passed over along with the
    // category rows. After the last setting the selection stays where it is.
    for (int row = m_nCurSel + 1; row < GetCount(); ++row) {
        if (GetItem(row)->IsCategory())
            continue;
        SetCurSel(row);
        if (m_editor && m_editor->isVisible())
            m_editor->setFocus();
        return;
    }
}

LRESULT CPropertyListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        const WORD id = LOWORD(wParam), code = HIWORD(wParam);
        if (id == IDC_PROP_EDITOR) {
            switch (code) {
            case EN_KILLFOCUS: TakeEditorText(); break;
            case EN_PROP_CLEAR:
                if (CPropertyListBoxItem* item = GetItem(m_nCurSel); item && m_editor && item->ResetValue())
                    m_editor->clear();
                break;
            case EN_PROP_ENTER: OnShowAgain(); break;
            case EN_PROP_NEXT: NextRow(); break;
            default: break;
            }
            return 0;
        }
        if (id == IDC_PROP_DROPDOWN && code == LBN_SELCHANGE) {
            if (HWND(lParam) == m_hWnd)
                PlaceEditor();
            else
                ApplyChoice();
            return 0;
        }
        if (id == IDC_PROP_CALENDAR && m_editor) {
            switch (code) {
            case kCalChanged:
                m_editor->setText(extFormatDateTime(m_date));
                if (m_editor->hasFocus())
                    m_editor->selectAll();
                m_editor->setModified(true); // taken when the editor loses the focus
                break;
            case kCalShown: m_editor->setReadOnly(true); break;
            // The focus returns to the editor, so that leaving it later sends EN_KILLFOCUS and
            // TakeEditorText stores the date.
            case kCalHidden:
                m_editor->setReadOnly(false);
                m_editor->selectAll();
                m_editor->setFocus();
                break;
            default: break;
            }
            return 0;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
