/*
 * Shows a text box with a dots button, in one-line or multi-line form, and passes what the user
 * types or picks to bound data through expressions that the document evaluates. Control notices
 * reach OnControlCommand, which posts the commit to the parent window instead of doing it on the
 * spot; CommitText later assigns the text, and OnDots assigns VoidValue in much the same way. The
 * private helpers tell the two forms apart by the Qt class of m_hWnd. The box's modified flag
 * decides whether there is anything to commit, so text set by code has to clear it.
 */
#include "dialogs/items/selectoritem.h"

#include "dialogs/dialogdoc.h"
#include "platform/core/archive.h"
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>

#include <algorithm>

IMPLEMENT_SERIAL(CDlgSelector, CDialogItem, 6)

namespace {

// {C347DED2-5B09-11D4-A243-0080480180F7}, events ...D3, DlgSelector ...D4
constexpr IID IID_IDlgSelector{0xc347ded2, 0x5b09, 0x11d4, {0xa2, 0x43, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr IID IID_IDlgSelectorEvents{0xc347ded3, 0x5b09, 0x11d4, {0xa2, 0x43, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgSelector{0xc347ded4, 0x5b09, 0x11d4, {0xa2, 0x43, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

enum : DISPID { evOnClick = 1, evOnTextChanged, evOnBound };

// Built at the first call and never deleted, so the pointer handed out stays valid until the
// program ends.
const DispatchMap* selectorEvents()
{
    static const DispatchMap* m = [] {
        auto* e = new DispatchMap(QStringLiteral("IDlgSelectorEvents"), IID_IDlgSelectorEvents);
        e->addEvent(QStringLiteral("OnClick"), evOnClick);
        e->addEvent(QStringLiteral("OnTextChanged"), evOnTextChanged);
        e->addEvent(QStringLiteral("OnBound"), evOnBound, {DispParam{QStringLiteral("Lock"), VT_VARIANT | VT_BYREF, {}}});
        return e;
    }();
    return m;
}

// The multi-line box keeps room at its right edge for the dots button.
class MultilineSelectorBox final : public QPlainTextEdit {
public:
    MultilineSelectorBox(const QString& text, QWidget* parent, int buttonWidth) : QPlainTextEdit(text, parent)
    {
        setViewportMargins(0, 0, buttonWidth, 0);
    }
};

// The multi-line box: its dots button sits at the right edge, beside the text, and its focus
// leaving reports to the item as the one-line box's does.
class MultilineSelectorFilter final : public QObject {
public:
    // The box is the filter's QObject parent and deletes it. The item is kept as a raw pointer and
    // must outlive the box.
    MultilineSelectorFilter(CDlgSelector* item, QPlainTextEdit* box, QToolButton* dots)
        : QObject(box), m_item(item), m_box(box), m_dots(dots)
    {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The button is a square that fits inside the frame. In a box 100 wide and 60 high, with a
        // frame of 1 and a size hint 22 high, side is min(58, 22) = 22 and the button lands at x =
        // 100 - 1 - 22 = 77, y = 1.
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
            const int frame = m_box->frameWidth();
            const int side = std::min(m_box->height() - 2 * frame, m_dots->sizeHint().height());
            m_dots->setGeometry(m_box->width() - frame - side, frame, side, side);
        } else if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() != Qt::PopupFocusReason) {
            // A popup such as the context menu borrows the focus and gives it back, so that case
            // is not treated as leaving the box.
            m_item->Notify(NC_KILLFOCUS);
        }
        return false;
    }

private:
    CDlgSelector* m_item;
    QPlainTextEdit* m_box;
    QToolButton* m_dots;
};

} // namespace

CDlgSelector::CDlgSelector()
{
    m_dwStyle |= ES_AUTOHSCROLL_;
    m_dwExStyle |= WS_EX_CLIENTEDGE_;
    AddConnectionPoint(IID_IDlgSelectorEvents);
}

const DialogKindInfo& CDlgSelector::kindInfo()
{
    static const DialogKindInfo info{u"DlgSelector", CLSID_DlgSelector, &CDlgSelector::dispatchMap, &selectorEvents};
    return info;
}

const DispatchMap& CDlgSelector::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgSelector"), IID_IDlgSelector, &DialogControlMap());
        using I = CDlgSelector;
        using B = CDialogItem;
        DispatchMapBuilder<I>(m).readOnly(u"InternalBoundValue", 1, &I::GetInternalBoundValue);
        DispatchMapBuilder<B>(m).property(u"DataSource", 2, &B::GetDataSource, &B::SetDataSource);
        DispatchMapBuilder<I>(m)
            .property(u"Multiline", 3, &I::GetMultiline, &I::SetMultiline)
            .property(u"Text", 4, &I::GetText, &I::SetText)
            .method(u"Recalc", 5, &I::RecalcMember)
            .property(u"Alignment", DISPID(0x80010040), &I::GetAlignmentMember, &I::SetAlignmentMember);
        DispatchMapBuilder<B>(m)
            .property(u"DataSourceCheck", 6, &B::GetDataSourceCheck, &B::SetDataSourceCheck)
            .property(u"EnterAsTab", 7, &B::GetEnterAsTab, &B::SetEnterAsTab);
        return m;
    }();
    return map;
}

void CDlgSelector::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgSelector, CLSID_DlgSelector, IID_IDlgSelectorEvents);
}

void CDlgSelector::Serialize(CArchive& ar)
{
    CDialogItem::Serialize(ar);
    SerializeReserved(ar, 5);
}

CDialogItem* CDlgSelector::Clone() const
{
    return CloneItem(*this);
}

DWORD CDlgSelector::GetDesignFlags() const
{
    return HasStyle(ES_MULTILINE_) ? 35 : 3;
}

QWidget* CDlgSelector::CreateControl(QWidget* parent)
{
    if (m_edit.widget())
        m_edit.Detach();
    if (HasStyle(ES_MULTILINE_)) {
        // Enter starts a new line; Tab leaves the box.
        auto* dots = new QToolButton;
        dots->setText(QStringLiteral("..."));
        // A click must not take the focus from the box: that would raise NC_KILLFOCUS and commit
        // the text before the button's own action runs.
        dots->setFocusPolicy(Qt::NoFocus);
        dots->setCursor(Qt::ArrowCursor);
        // The button is made first, without a parent, because its width sets the box's right
        // margin; setParent below hands it to the box.
        auto* box = new MultilineSelectorBox(m_strCaption, parent, dots->sizeHint().width());
        QTextOption lines = box->document()->defaultTextOption();
        lines.setAlignment(textAlignment());
        box->document()->setDefaultTextOption(lines);
        dots->setParent(box);
        box->setTabChangesFocus(true);
        // Text put in by code is not an edit; the reset keeps an untouched box from being
        // committed when the focus leaves it.
        box->document()->setModified(false);
        QObject::connect(dots, &QToolButton::clicked, box, [this] { Notify(EN_DOTS_BUTTON); });
        AfxInstallEventFilter(box, new MultilineSelectorFilter(this, box, dots));
        return PlaceControl(box);
    }
    m_edit.Create(parent, QRect(), m_nCtrlId);
    QLineEdit* line = m_edit.edit();
    if (HasStyle(ES_RIGHT_) || HasStyle(ES_CENTER_))
        line->setAlignment(textAlignment() | Qt::AlignVCenter);
    line->setText(m_strCaption);
    line->setModified(false);
    return PlaceControl(line);
}

// Right wins if both style bits are set, the same order as in GetAlignmentMember.
Qt::Alignment CDlgSelector::textAlignment() const
{
    return HasStyle(ES_RIGHT_) ? Qt::AlignRight : HasStyle(ES_CENTER_) ? Qt::AlignHCenter : Qt::AlignLeft;
}

void CDlgSelector::OnDetachWindow()
{
    if (m_edit.widget())
        m_edit.Detach();
}

bool CDlgSelector::windowModified() const
{
    if (auto* line = qobject_cast<QLineEdit*>(m_hWnd))
        return line->isModified();
    if (auto* box = qobject_cast<QPlainTextEdit*>(m_hWnd))
        return box->document()->isModified();
    return false;
}

void CDlgSelector::setWindowText(const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(m_hWnd)) {
        line->setText(text);
        line->setModified(false);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(m_hWnd)) {
        box->setPlainText(text);
        box->document()->setModified(false);
    }
}

void CDlgSelector::clearWindowModified()
{
    if (auto* line = qobject_cast<QLineEdit*>(m_hWnd))
        line->setModified(false);
    else if (auto* box = qobject_cast<QPlainTextEdit*>(m_hWnd))
        box->document()->setModified(false);
}

// An unmodified box answers true without posting anything. Posting lets the focus change finish
// before the commit runs scripts. The message carries the raw item pointer, so the item has to
// live until it is handled.
bool CDlgSelector::OnControlCommand(WORD code)
{
    switch (code) {
    case NC_KILLFOCUS:
    case EN_DOTS_TAKE:
        if (windowModified()) {
            // Cleared before anything is posted: if EN_DOTS_TAKE moves the focus on and
            // NC_KILLFOCUS follows, the box counts as unmodified and the same text is not
            // committed twice.
            clearWindowModified();
            if (QWidget* parent = m_hWnd->parentWidget())
                ::PostMessage(parent, WM_DLG_COMMIT_ITEM, 0, reinterpret_cast<LPARAM>(this));
            // Without a binding the text is taken and the focus moves on, as Tab would.
            if (code == EN_DOTS_TAKE && m_strDataSource.isEmpty() && m_hWnd->parentWidget()) {
                // Shift sends the focus backwards. The move is posted after the commit, so the
                // commit message is ahead of it in the queue.
                const bool back = QApplication::keyboardModifiers() & Qt::ShiftModifier;
                ::PostMessage(m_hWnd->parentWidget(), WM_NEXTDLGCTL, back ? 1 : 0, 0);
            }
        }
        return true;
    case EN_DOTS_BUTTON: OnDots(); return true;
    default: return false;
    }
}

// Recalculates the document after the event unless a handler set Lock to true. A handler may store
// another type: 1 converts to true and holds the recalculation back, while a value that cannot
// become a Boolean counts as not locked.
void CDlgSelector::fireOnBound()
{
    COleVariant lock(false);
    FireEvent(evOnBound, {DispRef(&lock)});
    if (FAILED(VariantChangeType(&lock, &lock, 0, VT_BOOL)) || lock.boolVal == VARIANT_FALSE) {
        if (m_pDoc)
            m_pDoc->DoRecalc();
    }
}

void CDlgSelector::selectAll()
{
    if (auto* line = qobject_cast<QLineEdit*>(m_hWnd))
        line->selectAll();
    else if (auto* box = qobject_cast<QPlainTextEdit*>(m_hWnd))
        box->selectAll();
}

void CDlgSelector::OnDots()
{
    if (m_strDataSource.isEmpty()) {
        FireEvent(evOnClick);
        return;
    }
    if (!m_pDoc)
        return;
    const QString statement = QStringLiteral("%1=VoidValue").arg(m_strDataSource);
    if (m_strDataSourceCheck.isEmpty()) {
        if (SUCCEEDED(m_pDoc->CalcExpression(statement, GetItemContext())))
            fireOnBound();
        return;
    }
    // Equal check values before and after mean that the assignment changed nothing, so OnBound is
    // not fired. The && chain also fixes the order: if the first reading fails, the assignment is
    // not run.
    COleVariant before, after;
    if (SUCCEEDED(m_pDoc->CalcFormula(m_strDataSourceCheck, before, GetCheckContext()))
        && SUCCEEDED(m_pDoc->CalcExpression(statement, GetItemContext()))
        && SUCCEEDED(m_pDoc->CalcFormula(m_strDataSourceCheck, after, GetCheckContext())) && !(before == after))
        fireOnBound();
}

void CDlgSelector::CommitText()
{
    if (!m_hWnd || !m_pDoc)
        return;
    if (m_strDataSource.isEmpty()) {
        FireEvent(evOnTextChanged);
        return;
    }
    const QString text = CWnd::FromHandle(m_hWnd)->GetWindowText();
    if (m_strName.isEmpty())
        ThrowDialogError(DLG_E_BIND_NEEDS_NAME);
    // The text travels as a value, not as part of the expression: for the source Order.Client and
    // an item named Sel1 the statement is Order.Client=Sel1.InternalBoundValue, so quotes in the
    // text need no escaping. m_varBound is emptied again after the call, before OnBound fires.
    m_varBound = COleVariant(text);
    const QString statement = QStringLiteral("%1=%2.InternalBoundValue").arg(m_strDataSource, m_strName);
    if (m_strDataSourceCheck.isEmpty()) {
        const HRESULT hr = m_pDoc->CalcExpression(statement, GetItemContext());
        m_varBound = COleVariant();
        if (SUCCEEDED(hr)) {
            fireOnBound();
            // Selecting comes last because the recalculation in fireOnBound may put new text in
            // the box, which would drop the selection.
            selectAll();
        }
        return;
    }
    COleVariant before, after;
    if (FAILED(m_pDoc->CalcFormula(m_strDataSourceCheck, before, GetCheckContext()))) {
        m_varBound = COleVariant();
        return;
    }
    const HRESULT hr = m_pDoc->CalcExpression(statement, GetItemContext());
    m_varBound = COleVariant();
    if (FAILED(hr) || FAILED(m_pDoc->CalcFormula(m_strDataSourceCheck, after, GetCheckContext())))
        return;
    if (before == after) {
        // The data refused the text: the box shows the data again.
        Recalc();
    } else {
        fireOnBound();
        selectAll();
    }
}

// Refreshes the window alone; m_strCaption keeps its text. An unbound item reports success, and
// after a failed evaluation the box is not rewritten.
bool CDlgSelector::Recalc()
{
    if (m_strDataSource.isEmpty())
        return true;
    COleVariant value;
    if (!EvaluateDataSource(value))
        return false;
    if (m_hWnd)
        setWindowText(FormatValue(value, QString(), false));
    return true;
}

bool CDlgSelector::GetMultiline()
{
    return HasStyle(ES_MULTILINE_);
}

// The design check comes before the comparison, so it also applies to a call that would change
// nothing. Horizontal scrolling and wanting Return exclude each other here, one for each form.
void CDlgSelector::SetMultiline(bool on)
{
    RequireDesign();
    if (on == HasStyle(ES_MULTILINE_))
        return;
    if (on)
        m_dwStyle = (m_dwStyle | ES_MULTILINE_ | ES_WANTRETURN_) & ~ES_AUTOHSCROLL_;
    else
        m_dwStyle = (m_dwStyle & ~(ES_MULTILINE_ | ES_WANTRETURN_)) | ES_AUTOHSCROLL_;
    MarkModified();
}

LONG CDlgSelector::GetAlignmentMember()
{
    return HasStyle(ES_RIGHT_) ? 1 : HasStyle(ES_CENTER_) ? 2 : 0;
}

// 0 is left, 1 right and 2 centre; other values are pulled into that range, so 7 becomes 2 and -1
// becomes 0. Both bits are cleared before one is set, since a leftover ES_RIGHT_ would win over
// centre.
void CDlgSelector::SetAlignmentMember(LONG align)
{
    RequireDesign(DLG_E_RUNTIME_UNAVAILABLE);
    const LONG value = std::clamp<LONG>(align, 0, 2);
    if (value == GetAlignmentMember())
        return;
    m_dwStyle &= ~(ES_RIGHT_ | ES_CENTER_);
    if (value == 1)
        m_dwStyle |= ES_RIGHT_;
    else if (value == 2)
        m_dwStyle |= ES_CENTER_;
    MarkModified();
}
