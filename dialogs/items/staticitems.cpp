/*
 * Implements three items that fire no events of their own: a text label, a frame and a group box.
 * Each keeps its look in window style bits, which CreateControl turns into a Qt widget. For the
 * label, changes of caption, border and auto-sizing in the designer pass through autoSizeCheck,
 * which fits the item to its text; Recalc instead puts bound data into the window and leaves the
 * stored caption alone. Throughout the label, SS_CENTERIMAGE_ set means one line and cleared means
 * wrapped text.
 */
#include "dialogs/items/staticitems.h"

#include "dialogs/dialogdoc.h"
#include "platform/core/archive.h"
#include "platform/core/bstr.h"
#include "platform/ui/dlgtemplate.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <climits>

IMPLEMENT_SERIAL(CDlgStatic, CDialogItem, 6)
IMPLEMENT_SERIAL(CDlgFrame, CDialogItem, 6)
IMPLEMENT_SERIAL(CDlgGroupBox, CDialogItem, 6)

namespace {

// {AD8D1252-480B-11D2-95F5-0080480180F7}, DlgLabel {AD8D1254-...}
constexpr IID IID_IDlgStatic{0xad8d1252, 0x480b, 0x11d2, {0x95, 0xf5, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgLabel{0xad8d1254, 0x480b, 0x11d2, {0x95, 0xf5, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {E3FC563B-E32D-11D3-A187-0080480180F7}, DlgFrame {E3FC563D-...}
constexpr IID IID_IDlgFrame{0xe3fc563b, 0xe32d, 0x11d3, {0xa1, 0x87, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgFrame{0xe3fc563d, 0xe32d, 0x11d3, {0xa1, 0x87, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {6EA2A444-6B7A-11D2-9635-0080480180F7}, DlgGroupBox {6EA2A446-...}
constexpr IID IID_IDlgGroupBox{0x6ea2a444, 0x6b7a, 0x11d2, {0x96, 0x35, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgGroupBox{0x6ea2a446, 0x6b7a, 0x11d2, {0x96, 0x35, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// The kind record refers to its events through a function, so one that returns null stands for
// having none.
const DispatchMap* noEvents()
{
    return nullptr;
}

// Right wins over centre if both bits are set. A single line is centred in height, while wrapped
// text starts at the top: SS_CENTER_ with SS_CENTERIMAGE_ gives AlignHCenter | AlignVCenter.
Qt::Alignment labelAlignment(DWORD style)
{
    const Qt::Alignment h = (style & SS_RIGHT_)    ? Qt::AlignRight
                            : (style & SS_CENTER_) ? Qt::AlignHCenter
                                                   : Qt::AlignLeft;
    return h | ((style & SS_CENTERIMAGE_) ? Qt::AlignVCenter : Qt::AlignTop);
}

// A label whose caption shows an ampersand's letter underlined rather than the ampersand ("&&"
// stays one ampersand), in the designer and while running alike; its text stays the caption.
class MnemonicLabel : public QLabel {
public:
    using QLabel::QLabel;
    // Measures the text as paintEvent draws it: &Name takes the width of Name, without room for
    // the ampersand. The contents margins add the space that the frame uses.
    QSize sizeHint() const override
    {
        if (wordWrap())
            return QLabel::sizeHint();
        const QMargins m = contentsMargins();
        return fontMetrics().size(Qt::TextSingleLine | Qt::TextShowMnemonic, text())
               + QSize(m.left() + m.right(), m.top() + m.bottom());
    }

protected:
    // Replaces QLabel's own painting, so just the frame and the text are drawn; a pixmap set on
    // this label would not appear. The single-line flags must match those in sizeHint, or the text
    // would be measured one way and drawn another.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawFrame(&painter);
        const int flags = int(alignment()) | Qt::TextShowMnemonic | (wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
        style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text(), foregroundRole());
    }
};

} // namespace

// ---- label ----

CDlgStatic::CDlgStatic()
{
    m_dwStyle = (m_dwStyle | SS_NOTIFY_ | SS_CENTERIMAGE_) & ~WS_TABSTOP_;
}

const DialogKindInfo& CDlgStatic::kindInfo()
{
    static const DialogKindInfo info{u"DlgLabel", CLSID_DlgLabel, &CDlgStatic::dispatchMap, &noEvents};
    return info;
}

const DispatchMap& CDlgStatic::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgStatic"), IID_IDlgStatic, &DialogControlMap());
        using I = CDlgStatic;
        using B = CDialogItem;
        // Caption goes through SetCaptionAuto rather than the base setter, so that a caption set
        // by a script in the designer also resizes an auto-sized label.
        DispatchMapBuilder<I>(m)
            .property(u"Caption", DISPID(-518), &I::GetLabelCaption, &I::SetCaptionAuto)
            .property(u"Sunken", 1, &I::GetSunken, &I::SetSunken)
            .property(u"Multiline", 2, &I::GetMultiline, &I::SetMultiline)
            .property(u"AutoSize", 4, &I::GetAutoSize, &I::SetAutoSize)
            .property(u"Alignment", DISPID(0x80010040), &I::GetLabelAlignment, &I::SetAlignment);
        DispatchMapBuilder<B>(m)
            .property(u"DataSource", 3, &B::GetDataSource, &B::SetDataSource)
            .method(u"Recalc", 5, &B::RecalcMember);
        return m;
    }();
    return map;
}

void CDlgStatic::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgStatic, CLSID_DlgLabel, GUID_NULL);
}

// The base part comes first. Stored items depend on this order, so swapping the two calls would
// misread them.
void CDlgStatic::Serialize(CArchive& ar)
{
    CDialogItem::Serialize(ar);
    SerializeReserved(ar, 5);
}

CDialogItem* CDlgStatic::Clone() const
{
    return CloneItem(*this);
}

DWORD CDlgStatic::GetDesignFlags() const
{
    return HasStyle(SS_CENTERIMAGE_) ? (DF_SIZE_TO_CONTENT | DF_INPLACE_CAPTION)
                                     : (DF_SIZE_TO_CONTENT | DF_INPLACE_CAPTION | DF_MULTILINE_CAPTION);
}

QWidget* CDlgStatic::CreateControl(QWidget* parent)
{
    // An ampersand in the caption underlines the next letter at run time.
    m_dwStyle &= ~SS_NOPREFIX_;
    auto* label = new MnemonicLabel(parent);
    // A caption with angle brackets is taken as typed instead of being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(m_strCaption);
    label->setWordWrap(!HasStyle(SS_CENTERIMAGE_));
    label->setAlignment(labelAlignment(m_dwStyle));
    if (m_dwExStyle & WS_EX_CLIENTEDGE_)
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    return PlaceControl(label);
}

void CDlgStatic::applyAlignment()
{
    if (auto* label = qobject_cast<QLabel*>(m_hWnd))
        label->setAlignment(labelAlignment(m_dwStyle));
}

void CDlgStatic::SetCaptionAuto(const QString& text)
{
    SetCaption(text);
    autoSizeCheck();
}

void CDlgStatic::SetInPlaceText(const QString& text)
{
    CDialogItem::SetInPlaceText(text);
    autoSizeCheck();
}

// Does nothing at run time, with auto-sizing off, or while the document is absent or has no view.
// The views are redrawn just when SizeToContent returns true.
void CDlgStatic::autoSizeCheck()
{
    if (IsRunning() || !GetAutoSize() || !m_pDoc || !m_pDoc->GetFirstView())
        return;
    const QFont font = m_pDoc->GetFont();
    if (SizeToContent(font, AfxDialogBaseUnits(font)))
        m_pDoc->UpdateAllViews(nullptr, CDialogDoc::HintRedrawAll);
}

// The result is in pixels, with the border added on both sides: text of 40 by 13 gives 42 by 15,
// or 46 by 19 when sunken.
QSize CDlgStatic::CalcContentSize(const QFont& font) const
{
    // One line as wide as the caption, or the item's width with the caption wrapped in it.
    const QFontMetrics metrics(font);
    QSize size;
    if (HasStyle(SS_CENTERIMAGE_)) {
        size = metrics.size(Qt::TextSingleLine | Qt::TextShowMnemonic, m_strCaption);
    } else {
        // The item's width is in dialog units and has to become pixels of this font before the
        // text is wrapped; the minimum of 1 keeps the rectangle from being empty. The height is
        // left open, and the width that comes back is that of the wrapped text, not the item's.
        const int width = AfxDialogBaseUnits(font).toPixelsX(m_rect.width());
        size = metrics
                   .boundingRect(QRect(0, 0, std::max(width, 1), INT_MAX), Qt::TextWordWrap | Qt::TextShowMnemonic,
                                 m_strCaption)
                   .size();
    }
    const int edge = (m_dwExStyle & WS_EX_CLIENTEDGE_) ? 3 : 1;
    return size + QSize(2 * edge, 2 * edge);
}

bool CDlgStatic::GetSunken()
{
    return (m_dwExStyle & WS_EX_CLIENTEDGE_) != 0;
}

// A label with a window changes its frame at once and returns, so the document is neither marked
// modified nor the item resized. XOR can set or clear the bit because an unchanged state has
// already returned.
void CDlgStatic::SetSunken(bool on)
{
    if (on == GetSunken())
        return;
    m_dwExStyle ^= WS_EX_CLIENTEDGE_;
    if (auto* label = qobject_cast<QLabel*>(m_hWnd)) {
        label->setFrameStyle(on ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
        return;
    }
    MarkModified();
    autoSizeCheck();
}

// The property is stored inverted: true clears SS_CENTERIMAGE_, which makes CreateControl turn
// word wrap on.
void CDlgStatic::SetMultiline(bool on)
{
    RequireDesign();
    setStyleBits(SS_CENTERIMAGE_, !on);
}

// Switching it on fits the item at once; switching it off keeps the present size, as autoSizeCheck
// then returns early.
void CDlgStatic::SetAutoSize(bool on)
{
    if (on == GetAutoSize())
        return;
    m_dwItemFlags ^= IF_AUTOSIZE;
    MarkModified();
    autoSizeCheck();
}

// 0 is left, 1 right and 2 centre, and the rest is clamped, so 5 acts as 2. Unlike SetMultiline
// this also works at run time, where the window is realigned and the document stays unmarked.
void CDlgStatic::SetAlignment(LONG value)
{
    value = std::clamp<LONG>(value, 0, 2);
    if (value == GetAlignment())
        return;
    const DWORD bits = value == 1 ? DWORD(SS_RIGHT_) : value == 2 ? DWORD(SS_CENTER_) : 0;
    m_dwStyle = (m_dwStyle & ~DWORD(SS_RIGHT_ | SS_CENTER_)) | bits;
    if (IsRunning())
        applyAlignment();
    else
        MarkModified();
}

// Without a data source there is nothing to refresh, which counts as success. If the evaluation
// fails, the label's text is not replaced.
bool CDlgStatic::Recalc()
{
    if (m_strDataSource.isEmpty())
        return true;
    COleVariant value;
    if (!EvaluateDataSource(value))
        return false;
    // The window shows the value; the design caption stays.
    if (auto* label = qobject_cast<QLabel*>(m_hWnd))
        label->setText(FormatValue(value, QString(), false));
    return true;
}

// ---- frame ----

CDlgFrame::CDlgFrame()
{
    m_dwStyle |= SS_NOTIFY_ | SS_BLACKFRAME_;
}

const DialogKindInfo& CDlgFrame::kindInfo()
{
    static const DialogKindInfo info{u"DlgFrame", CLSID_DlgFrame, &CDlgFrame::dispatchMap, &noEvents};
    return info;
}

const DispatchMap& CDlgFrame::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgFrame"), IID_IDlgFrame, &DialogControlMap());
        DispatchMapBuilder<CDlgFrame>(m).property(u"Etched", 1, &CDlgFrame::GetEtched, &CDlgFrame::SetEtched);
        return m;
    }();
    return map;
}

void CDlgFrame::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgFrame, CLSID_DlgFrame, GUID_NULL);
}

void CDlgFrame::Serialize(CArchive& ar)
{
    CDialogItem::Serialize(ar);
    SerializeReserved(ar, 5);
}

CDialogItem* CDlgFrame::Clone() const
{
    return CloneItem(*this);
}

// Width is tested before height, so an etched frame of 1 by 1 unit becomes a vertical line. A
// frame that is not etched stays a box however thin it is.
QWidget* CDlgFrame::CreateControl(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    if (GetEtched()) {
        // One unit thin: an etched line rather than a box.
        if (m_rect.width() == 1)
            frame->setFrameStyle(QFrame::VLine | QFrame::Sunken);
        else if (m_rect.height() == 1)
            frame->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        else
            frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    } else {
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    }
    return PlaceControl(frame);
}

void CDlgFrame::SetEtched(bool on)
{
    RequireDesign();
    if (on == GetEtched())
        return;
    // The low five bits hold one number for the static type, not separate flags, so the old type
    // is cleared first. In Win32 a black frame is 7 and an etched one 0x12; combining them would
    // give 0x17, which is neither.
    m_dwStyle = (m_dwStyle & ~DWORD(0x1F)) | (on ? SS_ETCHEDFRAME_ : SS_BLACKFRAME_);
    MarkModified();
}

// ---- group box ----

CDlgGroupBox::CDlgGroupBox()
{
    m_dwStyle = (m_dwStyle & ~WS_TABSTOP_) | BS_GROUPBOX_;
}

const DialogKindInfo& CDlgGroupBox::kindInfo()
{
    static const DialogKindInfo info{u"DlgGroupBox", CLSID_DlgGroupBox, &CDlgGroupBox::dispatchMap, &noEvents};
    return info;
}

const DispatchMap& CDlgGroupBox::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgGroupBox"), IID_IDlgGroupBox, &DialogControlMap());
        DispatchMapBuilder<CDialogItem>(m).property(u"Caption", 1, &CDialogItem::GetCaptionMember,
                                                    &CDialogItem::SetCaptionMember);
        return m;
    }();
    return map;
}

void CDlgGroupBox::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgGroupBox, CLSID_DlgGroupBox, GUID_NULL);
}

void CDlgGroupBox::Serialize(CArchive& ar)
{
    CDialogItem::Serialize(ar);
    SerializeReserved(ar, 5);
}

CDialogItem* CDlgGroupBox::Clone() const
{
    return CloneItem(*this);
}

// With left 10, width 100, an inset of 4 and a line height of 16, the inner rectangle starts at 14
// and is 92 wide; growing it by one pixel on each side gives left 13, width 94 and height 18.
// Without a document there is no font to convert units with, so the inset is 3 pixels.
QRect CDlgGroupBox::GetInPlaceRect(const QRect& pixels, int lineHeight) const
{
    // From 2 units inside the left edge to 2 inside the right, one line high at the top.
    const int inset = m_pDoc ? AfxDialogBaseUnits(m_pDoc->GetFont()).toPixelsX(2) : 3;
    return QRect(pixels.left() + inset, pixels.top(), pixels.width() - 2 * inset, lineHeight).adjusted(-1, -1, 1, 1);
}

// Lowering puts the box beneath the siblings already there, so a group box created later lies
// under the earlier ones. Siblings created after it are stacked above it by Qt.
QWidget* CDlgGroupBox::CreateControl(QWidget* parent)
{
    auto* box = new QGroupBox(m_strCaption, parent);
    // A group box on a tab page lets the page show through.
    if (!m_strParentTab.isEmpty())
        box->setAttribute(Qt::WA_TranslucentBackground);
    QWidget* w = PlaceControl(box);
    // The box lies behind the items it encloses.
    box->lower();
    return w;
}
