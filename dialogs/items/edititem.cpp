/*
 * Keeps a typed value in m_varValue apart from the text shown in a Qt line or multi-line box, and
 * converts between the two. Focus changes and typing arrive as notifications in OnControlCommand:
 * gaining the focus shows the plain form, losing it parses the text through CommitText and
 * ConvertIntoValue and shows the formatted form again. A changed text also posts a commit message,
 * whose handling hands the value to BindBack in OnCommit. The type the value holds at that moment
 * picks the parser, so even an empty value has to carry its type. Several methods branch on
 * m_hWnd, because the item also exists without a window.
 */
#include "dialogs/items/edititem.h"

#include "base/foundation/numbers.h"
#include "dialogs/dialogdoc.h"
#include "platform/com/errorinfo.h"
#include "platform/core/archive.h"
#include "platform/core/bstr.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/lcid.h"
#include "platform/core/variant.h"
#include "platform/ui/modal.h"
#include "platform/ui/wnd.h"
#include "base/foundation/commandids.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

IMPLEMENT_SERIAL(CDlgEdit, CDialogItem, 6)

namespace {

// {E32BC0A2-4E6C-11D2-960D-0080480180F7}, events ...A3, DlgEdit ...A4
constexpr IID IID_IDlgEdit{0xe32bc0a2, 0x4e6c, 0x11d2, {0x96, 0x0d, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr IID IID_IDlgEditEvents{0xe32bc0a3, 0x4e6c, 0x11d2, {0x96, 0x0d, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgEdit{0xe32bc0a4, 0x4e6c, 0x11d2, {0x96, 0x0d, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

enum : DISPID { evOnTextChanged = 1, evOnBound = 2, evOnChanged = 3 };

const DispatchMap* editEvents()
{
    // Built on the first call and kept from then on; nothing here deletes it, so the returned
    // pointer stays valid.
    static const DispatchMap* m = [] {
        auto* e = new DispatchMap(QStringLiteral("IDlgEditEvents"), IID_IDlgEditEvents);
        e->addEvent(QStringLiteral("OnTextChanged"), evOnTextChanged);
        // Lock travels by reference, so a handler can write its answer into the caller's variant.
        e->addEvent(QStringLiteral("OnBound"), evOnBound, {DispParam{QStringLiteral("Lock"), VT_VARIANT | VT_BYREF, {}}});
        e->addEvent(QStringLiteral("OnChanged"), evOnChanged);
        return e;
    }();
    return m;
}

// Focus changes of the edit's window become its notifications.
class CFocusNotifier final : public QObject {
public:
    // The item is held as a plain pointer and must outlive the widget that owns this filter.
    CFocusNotifier(CDlgEdit* item, QObject* parent) : QObject(parent), m_item(item) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn)
            m_item->Notify(NC_SETFOCUS);
        else if (e->type() == QEvent::FocusOut)
            m_item->Notify(NC_KILLFOCUS);
        // False lets the widget handle the focus event itself as well, so the caret and the
        // selection keep working.
        return false;
    }

private:
    CDlgEdit* m_item;
};

// Typed money as the currency parser takes it: either decimal mark, no group separators.
QString amountText(const QString& text)
{
    QString plain = text;
    // "1 234,50" becomes "1234.50". A comma counts as the decimal mark, so "1,234" reads as 1.234
    // and not as a thousand.
    plain.replace(u',', u'.').remove(u' ').remove(QChar(0x00A0));
    return plain;
}

bool isEmptyValue(const VARIANT& v)
{
    // Dates and strings fall to the default, so in editing they too are shown through FormatValue.
    switch (v.vt) {
    case VT_I2: return v.iVal == 0;
    case VT_I4: return v.lVal == 0;
    case VT_R4: return v.fltVal == 0;
    case VT_R8: return v.dblVal == 0;
    case VT_CY: return v.cyVal.int64 == 0;
    default: return false;
    }
}

Qt::Alignment editAlignment(DWORD style)
{
    // The right bit wins if both bits are set.
    return (style & ES_RIGHT_) ? Qt::AlignRight : (style & ES_CENTER_) ? Qt::AlignHCenter : Qt::AlignLeft;
}

} // namespace

CDlgEdit::CDlgEdit()
{
    m_dwStyle |= WS_BORDER_ | ES_AUTOHSCROLL_;
    m_dwExStyle |= WS_EX_CLIENTEDGE_;
    AddConnectionPoint(IID_IDlgEditEvents);
}

CDlgEdit::~CDlgEdit() = default;

const DialogKindInfo& CDlgEdit::kindInfo()
{
    static const DialogKindInfo info{u"DlgEdit", CLSID_DlgEdit, &CDlgEdit::dispatchMap, &editEvents};
    return info;
}

const DispatchMap& CDlgEdit::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgEdit"), IID_IDlgEdit, &DialogControlMap());
        using I = CDlgEdit;
        DispatchMapBuilder<I>(m)
            .property(u"Text", DISPID(-517), &I::GetText, &I::SetText)
            .property(u"Multiline", 1, &I::GetMultiline, &I::SetMultiline)
            .readOnly(u"InternalBoundValue", 3, &I::GetBound)
            .property(u"Password", 4, &I::GetPassword, &I::SetPassword)
            .property(u"DataType", 5, &I::GetDataType, &I::SetDataType)
            .property(u"Format", 6, &I::GetFormat, &I::SetFormat)
            .property(u"Value", 7, &I::GetValue, &I::SetValue)
            .property(u"ReadOnly", 8, &I::GetReadOnly, &I::SetReadOnly)
            .property(u"MaxLength", 9, &I::GetMaxLength, &I::SetMaxLength)
            .method(u"Cut", 12, &I::Cut)
            .method(u"Copy", 13, &I::Copy)
            .method(u"Paste", 14, &I::Paste)
            .property(u"Alignment", DISPID(0x80010040), &I::GetEditAlignment, &I::SetAlignment);
        using B = CDialogItem;
        // These accessors are members of the base class, so a second builder typed on it adds them
        // to the same map. Their ids share one number space with those above and must not collide
        // with them.
        DispatchMapBuilder<B>(m)
            .property(u"DataSource", 2, &B::GetDataSource, &B::SetDataSource)
            .method(u"Recalc", 11, &B::RecalcMember)
            .property(u"EnterAsTab", 15, &B::GetEnterAsTab, &B::SetEnterAsTab);
        return m;
    }();
    return map;
}

void CDlgEdit::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgEdit, CLSID_DlgEdit, IID_IDlgEditEvents);
}

void CDlgEdit::Serialize(CArchive& ar)
{
    CDialogItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << LONG(m_nMaxLength);
    } else {
        // The length is stored as a LONG but cut to 16 bits on loading, so the result lies in 0 to
        // 65535; a stored -1 comes back as 65535.
        LONG length = 0;
        ar >> length;
        m_nMaxLength = int(WORD(length));
    }
    SerializeReserved(ar, 4);
    // No value is written here, so a loaded item starts from the empty value of its data type.
    if (ar.IsLoading())
        ResetType();
}

void CDlgEdit::CopyFrom(const CDialogItem& source)
{
    CDialogItem::CopyFrom(source);
    // A source of another kind passes on just the base part. The bound value and the focus filter
    // are left out, as they belong to each item's own running window.
    if (auto* e = dynamic_cast<const CDlgEdit*>(&source)) {
        m_nMaxLength = e->m_nMaxLength;
        m_varValue = e->m_varValue;
    }
}

CDialogItem* CDlgEdit::Clone() const
{
    return CloneItem(*this);
}

DWORD CDlgEdit::GetDesignFlags() const
{
    return HasStyle(ES_MULTILINE_) ? (DF_SIZE_TO_CONTENT | DF_INPLACE_CAPTION | DF_MULTILINE_CAPTION)
                                   : (DF_SIZE_TO_CONTENT | DF_INPLACE_CAPTION);
}

// ---- the window ----

QString CDlgEdit::windowText() const
{
    return m_hWnd ? CWnd::FromHandle(m_hWnd)->GetWindowText() : m_strCaption;
}

void CDlgEdit::setWindowText(const QString& text)
{
    // Both widgets emit textChanged for a text set by code too, so a refresh also reaches
    // NC_CHANGE and fires OnChanged.
    if (auto* line = qobject_cast<QLineEdit*>(m_hWnd)) {
        line->setText(text);
        line->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_hWnd)) {
        plain->setPlainText(text);
        plain->selectAll();
    }
}

bool CDlgEdit::windowModified() const
{
    if (auto* line = qobject_cast<QLineEdit*>(m_hWnd))
        return line->isModified();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_hWnd))
        return plain->document()->isModified();
    return false;
}

void CDlgEdit::clearWindowModified()
{
    if (auto* line = qobject_cast<QLineEdit*>(m_hWnd))
        line->setModified(false);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_hWnd))
        plain->document()->setModified(false);
}

QWidget* CDlgEdit::CreateControl(QWidget* parent)
{
    // The value starts empty although the box opens with the caption as its text; the caption is
    // parsed when the text is next committed.
    ResetType();
    QWidget* w = nullptr;
    // Maximum length, password echo and alignment are applied to the single-line box alone.
    if (HasStyle(ES_MULTILINE_)) {
        auto* plain = new QPlainTextEdit(m_strCaption, parent);
        plain->setReadOnly(HasStyle(ES_READONLY_));
        plain->setTabChangesFocus(true);
        // Connected after the constructor has set the first text, so opening the box reports no
        // change. The widget is the context object, so the connection ends with it.
        QObject::connect(plain, &QPlainTextEdit::textChanged, plain, [this] { Notify(NC_CHANGE); });
        w = plain;
    } else {
        auto* line = new QLineEdit(m_strCaption, parent);
        line->setReadOnly(HasStyle(ES_READONLY_));
        line->setAlignment(editAlignment(m_dwStyle) | Qt::AlignVCenter);
        if (HasStyle(ES_PASSWORD_))
            line->setEchoMode(QLineEdit::Password);
        // Zero leaves the widget's own limit in place. A caption longer than a set limit is cut by
        // this call.
        if (m_nMaxLength > 0)
            line->setMaxLength(m_nMaxLength);
        QObject::connect(line, &QLineEdit::textChanged, line, [this] { Notify(NC_CHANGE); });
        w = line;
    }
    // The filter is a child of the widget and is destroyed with it.
    m_filter = new CFocusNotifier(this, w);
    AfxInstallEventFilter(w, m_filter);
    return PlaceControl(w);
}

bool CDlgEdit::OnControlCommand(WORD code)
{
    switch (code) {
    case NC_KILLFOCUS:
        // Money is checked before anything is parsed, since ConvertIntoValue would turn unreadable
        // text into 0 and lose the old amount.
        if (m_varValue.vt == VT_CY && !IsAmountText(windowText())) {
            RefuseText();
            return true;
        }
        // Leaving the box without typing posts nothing. Clearing the mark first keeps the next
        // focus loss from binding the same text again.
        if (windowModified()) {
            clearWindowModified();
            // The binding runs once the focus change is over and the text is committed.
            if (m_hWnd && m_hWnd->parentWidget())
                ::PostMessage(m_hWnd->parentWidget(), WM_DLG_COMMIT_ITEM, 0, reinterpret_cast<LPARAM>(this));
        }
        // Runs for unchanged text too, because this is also what takes the box from the plain
        // editing form back to the formatted one.
        CommitText();
        return true;
    case NC_SETFOCUS:
        // The whole text is selected, so that what the user types replaces the value shown.
        RefreshShownText(true);
        // RefreshShownText selects the text just when it replaces it, so a text that stayed the
        // same needs this call.
        if (auto* line = qobject_cast<QLineEdit*>(m_hWnd))
            line->selectAll();
        return true;
    case NC_CHANGE: FireEvent(evOnChanged); return true;
    default: return false;
    }
}

bool CDlgEdit::IsAmountText(const QString& text)
{
    const QString plain = amountText(text);
    COleCurrency amount;
    // Text of nothing but spaces is empty by now and passes. The comma has already become a point,
    // which locale 1033 reads as the decimal mark.
    return plain.isEmpty() || amount.ParseCurrency(plain, 0, 1033);
}

// Runs before CommitText, so m_varValue still holds the last accepted amount for the refresh to
// bring back. With the mark cleared, the next focus loss posts no commit unless the user types
// again.
void CDlgEdit::RefuseText()
{
    // The value stays as it was and nothing is bound; the user gets the box back to type again.
    clearWindowModified();
    RefreshShownText();
    AfxMessageBox(DialogString(IDS_ENTER_SUM), MB_OK | MB_ICONWARNING, IDS_ENTER_SUM);
    QPointer<QWidget> window = m_hWnd;
    // The focus is set from the event loop, once the focus change being handled now is over. The
    // window can be destroyed or hidden before that, hence the guarded pointer and the visibility
    // test.
    QTimer::singleShot(0, window, [window] {
        if (window && window->isVisible())
            window->setFocus(Qt::OtherFocusReason);
    });
}

void CDlgEdit::OnCommit()
{
    // The commit message was posted, so the window may be gone when it arrives; then nothing is
    // bound.
    if (!m_hWnd)
        return;
    BindBack(m_varValue, m_varBound, evOnTextChanged, evOnBound);
}

// ---- the value ----

void CDlgEdit::ResetType()
{
    // Each branch stores a zero or empty value that carries its type, because ConvertIntoValue
    // chooses its parser by that type. A data type outside the list leaves the value and the shown
    // text alone.
    switch (m_nDataType) {
    case VT_I4: m_varValue = COleVariant(LONG(0)); break;
    case VT_R8: m_varValue = COleVariant(0.0); break;
    case VT_CY: m_varValue = COleVariant(COleCurrency()); break;
    case VT_DATE: m_varValue = COleVariant(COleDateTime(0.0)); break;
    case VT_BSTR: m_varValue = COleVariant(QString()); break;
    default: return;
    }
    if (m_hWnd)
        RefreshShownText();
}

void CDlgEdit::RefreshShownText(bool forEditing)
{
    if (!m_hWnd)
        return;
    // An empty value (the type's zero) is edited from an empty box: a click into it leaves no
    // "0.00" in front of what is typed.
    const QString text =
        forEditing && isEmptyValue(m_varValue) ? QString() : FormatValue(m_varValue, m_strFormat, forEditing);
    // An equal text is not set again, which spares the user's selection and a needless OnChanged.
    if (text != windowText()) {
        // Showing a value is no typing: the window's modified mark stays as it was.
        const bool modified = windowModified();
        setWindowText(text);
        if (!modified)
            clearWindowModified();
    }
}

void CDlgEdit::ConvertIntoValue(const VARIANT& in)
{
    // Works on a copy, so treating Null as Empty does not touch the caller's variant.
    COleVariant input(in);
    if (input.vt == VT_NULL)
        input.Clear();
    const bool isText = input.vt == VT_BSTR;
    const QString text = isText ? BstrToQString(input.bstrVal) : QString();
    COleVariant result;
    // A value the data left Empty or Null (a bound variable not yet set) takes what comes in as
    // the item's own type: kept as it was, the user's text would be thrown away.
    VARTYPE type = m_varValue.vt;
    if ((type == VT_EMPTY || type == VT_NULL) && input.vt != VT_EMPTY && !(isText && text.isEmpty()))
        type = m_nDataType;
    // The type held now decides, not the type of the input: a currency value given the text "12,5"
    // becomes the currency 12.5. Short integers and floats widen to VT_I4 and VT_R8 on the way.
    switch (type) {
    case VT_I2:
    case VT_I4:
        if (FAILED(VariantChangeType(&result, &input, 0, VT_I4)))
            result = COleVariant(LONG(0));
        break;
    case VT_R4:
    case VT_R8:
        if (isText)
            result = COleVariant(extStringToDouble(text));
        else if (FAILED(VariantChangeType(&result, &input, 0, VT_R8)))
            result = COleVariant(0.0);
        break;
    case VT_CY:
        if (isText) {
            COleCurrency amount;
            // Typed text was checked when the focus left, but text from SetText or SetValue was
            // not; what does not parse becomes 0.
            if (!amount.ParseCurrency(amountText(text), 0, 1033))
                amount = COleCurrency();
            result = COleVariant(amount);
        } else if (FAILED(VariantChangeType(&result, &input, 0, VT_CY))) {
            result = COleVariant(COleCurrency());
        }
        break;
    case VT_DATE:
        if (isText) {
            // Text that is no date gives the date value 0 (shown as an empty text); a date the
            // calendar does not reach (the year 10000) gives -1.
            DATE date = 0;
            const HRESULT hr = text.trimmed().isEmpty() ? DISP_E_TYPEMISMATCH
                                                        : VarDateFromStr(reinterpret_cast<LPCOLESTR>(text.utf16()),
                                                                         LOCALE_USER_DEFAULT, 0, &date);
            if (FAILED(hr))
                date = hr == DISP_E_OVERFLOW ? -1.0 : 0.0;
            result = COleVariant(COleDateTime(date));
        } else if (FAILED(VariantChangeType(&result, &input, 0, VT_DATE))) {
            result = COleVariant(COleDateTime(0.0));
        }
        break;
    case VT_BSTR: result = COleVariant(FormatValue(input, m_strFormat, false)); break;
    // Reached for instance when the value is Empty and the incoming text is blank: the value stays
    // as it is.
    default: result = m_varValue; break;
    }
    m_varValue = result;
    RefreshShownText();
}

void CDlgEdit::CommitText()
{
    if (!m_hWnd)
        return;
    ConvertIntoValue(COleVariant(windowText()));
}

bool CDlgEdit::Recalc()
{
    if (m_strDataSource.isEmpty())
        return true;
    COleVariant value;
    // A failed evaluation leaves the old value and the shown text in place.
    if (!EvaluateDataSource(value))
        return false;
    if (m_hWnd) {
        // The data's value is taken unconverted, so it also sets the type that later input is
        // parsed into, which may differ from DataType.
        m_varValue = value;
        RefreshShownText();
    }
    return true;
}

// ---- members ----

void CDlgEdit::SetText(const QString& text)
{
    SetCaption(text);
    // The value is parsed from the window's text, so without a window this method sets the caption
    // alone.
    if (m_hWnd)
        CommitText();
}

void CDlgEdit::SetMultiline(bool on)
{
    RequireDesign();
    if (on == GetMultiline())
        return;
    // The three multi-line bits change together and replace horizontal scrolling, which the other
    // branch restores as the constructor set it.
    if (on)
        m_dwStyle = (m_dwStyle | ES_MULTILINE_ | ES_WANTRETURN_ | WS_VSCROLL_) & ~DWORD(ES_AUTOHSCROLL_);
    else
        m_dwStyle = (m_dwStyle & ~DWORD(ES_MULTILINE_ | ES_WANTRETURN_ | WS_VSCROLL_)) | ES_AUTOHSCROLL_;
    MarkModified();
}

void CDlgEdit::SetPassword(bool on)
{
    RequireDesign(DLG_E_RUNTIME_UNAVAILABLE);
    setStyleBits(ES_PASSWORD_, on);
}

void CDlgEdit::SetDataType(SHORT type)
{
    if (type != VT_I4 && type != VT_R8 && type != VT_CY && type != VT_DATE && type != VT_BSTR)
        ThrowDialogError(DLG_E_INVALID_VALUE);
    if (WORD(type) == m_nDataType)
        return;
    // The new type must be stored before ResetType reads it. The old format and value are dropped:
    // a double 12.5 switched to a string becomes an empty text.
    m_nDataType = WORD(type);
    m_strFormat.clear();
    ResetType();
    MarkModified();
}

void CDlgEdit::SetFormat(const QString& format)
{
    if (format == m_strFormat)
        return;
    m_strFormat = format;
    RefreshShownText();
    MarkModified();
}

void CDlgEdit::SetValue(const COleVariant& value)
{
    if (value == m_varValue)
        return;
    // Conversion comes first, because the caption is made from the converted value and not from
    // the argument.
    ConvertIntoValue(value);
    SetCaption(FormatValue(m_varValue, m_strFormat, false));
    MarkModified();
}

void CDlgEdit::SetReadOnly(bool on)
{
    RequireDesign(DLG_E_RUNTIME_UNAVAILABLE);
    setStyleBits(ES_READONLY_, on);
}

SHORT CDlgEdit::GetMaxLength()
{
    // The live limit is read from the widget, and one that does not fit a SHORT is reported as 0.
    // Without a window 40000 returns as -25536, which SetMaxLength turns back into 40000 through
    // WORD.
    if (auto* line = qobject_cast<QLineEdit*>(m_hWnd))
        return line->maxLength() > 32767 ? 0 : SHORT(line->maxLength());
    if (m_hWnd)
        return 0;
    return SHORT(m_nMaxLength);
}

void CDlgEdit::SetMaxLength(SHORT length)
{
    if (auto* line = qobject_cast<QLineEdit*>(m_hWnd)) {
        // With a window just the live box changes: the stored length stays and the document is not
        // marked. Zero or a negative length gives 32767.
        line->setMaxLength(length > 0 ? length : 32767);
        return;
    }
    if (m_hWnd || int(WORD(length)) == m_nMaxLength)
        return;
    m_nMaxLength = int(WORD(length));
    MarkModified();
}

void CDlgEdit::Cut()
{
    if (auto* line = qobject_cast<QLineEdit*>(m_hWnd))
        line->cut();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_hWnd))
        plain->cut();
}

void CDlgEdit::Copy()
{
    if (auto* line = qobject_cast<QLineEdit*>(m_hWnd))
        line->copy();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_hWnd))
        plain->copy();
}

void CDlgEdit::Paste()
{
    if (auto* line = qobject_cast<QLineEdit*>(m_hWnd))
        line->paste();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_hWnd))
        plain->paste();
}

void CDlgEdit::SetAlignment(LONG value)
{
    RequireDesign(DLG_E_RUNTIME_UNAVAILABLE);
    // 0 is left, 1 right and 2 centre; 5 is taken as 2 and -3 as 0. Both bits are cleared before
    // one is set, so the two cannot be on together.
    value = std::clamp<LONG>(value, 0, 2);
    const DWORD bits = value == 1 ? DWORD(ES_RIGHT_) : value == 2 ? DWORD(ES_CENTER_) : 0;
    const DWORD style = (m_dwStyle & ~DWORD(ES_RIGHT_ | ES_CENTER_)) | bits;
    if (style == m_dwStyle)
        return;
    m_dwStyle = style;
    MarkModified();
}
