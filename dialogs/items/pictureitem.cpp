/*
 * Shows a picture in a label and reports clicks on it to the script. The item owns one reference
 * to a picture object, and storing or copying goes through the picture's bytes, from which a new
 * object is made. FitToPicture derives the size from the picture, in dialog units for the design
 * or in pixels for the running window. Mouse presses pass from ClickFilter to the item as
 * notification codes, which OnControlCommand turns into script events.
 */
#include "dialogs/items/pictureitem.h"

#include "dialogs/dialogdoc.h"
#include "dialogs/items/imagestream.h"
#include "platform/com/olepicture.h"
#include "platform/core/archive.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/wnd.h"

#include <QBuffer>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>

IMPLEMENT_SERIAL(CDlgPicture, CDialogItem, 6)

namespace pictureitem {

// {B19BDDB2-6D18-11D2-9639-0080480180F7}, events ...B3, DlgPicture ...B4
constexpr IID IID_IDlgPicture{0xb19bddb2, 0x6d18, 0x11d2, {0x96, 0x39, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr IID IID_IDlgPictureEvents{0xb19bddb3, 0x6d18, 0x11d2, {0x96, 0x39, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr CLSID CLSID_DlgPicture{0xb19bddb4, 0x6d18, 0x11d2, {0x96, 0x39, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

constexpr DISPID evOnClick = -600;
constexpr DISPID evOnDblClick = -601;
constexpr LONG kPictureMarker = 0x16031964;

// The map is created on the first call and never deleted, so the pointer stays valid until the
// process ends.
const DispatchMap* pictureEvents()
{
    static const DispatchMap* m = [] {
        auto* e = new DispatchMap(QStringLiteral("IDlgPictureEvents"), IID_IDlgPictureEvents);
        e->addEvent(QStringLiteral("OnClick"), evOnClick);
        e->addEvent(QStringLiteral("OnDblClick"), evOnDblClick);
        return e;
    }();
    return m;
}

// Turns the static control's mouse clicks into the notifications a static control reports.
class ClickFilter final : public QObject {
public:
    explicit ClickFilter(CDialogItem* item, QObject* parent) : QObject(parent), m_item(item) {}
    // Qt sends a press before the double click, so a double click notifies NC_CLICKED first and
    // then 1. Any mouse button counts. Returning false lets the label go on handling the event.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            m_item->Notify(NC_CLICKED);
        else if (e->type() == QEvent::MouseButtonDblClick)
            m_item->Notify(1);
        return false;
    }

private:
    // Not owned; the item has to outlive the label that this filter watches.
    CDialogItem* m_item;
};

// The picture's image in pixels, null when it cannot be decoded.
QPixmap PixmapOf(IDispatch* picture)
{
    QPixmap pixmap;
    pixmap.loadFromData(PictureBytes(picture));
    return pixmap;
}

} // namespace pictureitem

CDlgPicture::CDlgPicture()
{
    // The picture is no tab stop, and SS_NOTIFY is the style with which a static control reports
    // its clicks.
    m_dwStyle = (m_dwStyle & ~WS_TABSTOP_) | SS_NOTIFY_;
    AddConnectionPoint(pictureitem::IID_IDlgPictureEvents);
}

CDlgPicture::~CDlgPicture()
{
    releasePicture();
}

void CDlgPicture::OnFinalRelease()
{
    releasePicture();
    CDialogItem::OnFinalRelease();
}

const DialogKindInfo& CDlgPicture::kindInfo()
{
    static const DialogKindInfo info{u"DlgPicture", pictureitem::CLSID_DlgPicture, &CDlgPicture::dispatchMap,
                                     &pictureitem::pictureEvents};
    return info;
}

const DispatchMap& CDlgPicture::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IDlgPicture"), pictureitem::IID_IDlgPicture, &DialogControlMap());
        using I = CDlgPicture;
        DispatchMapBuilder<I>(m)
            .property(u"Picture", DISPID(-523), &I::GetPicture, &I::SetPicture)
            .property(u"Sunken", DISPID(0x80010041), &I::GetSunken, &I::SetSunken);
        return m;
    }();
    return map;
}

void CDlgPicture::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, pictureitem::IID_IDlgPicture, pictureitem::CLSID_DlgPicture, pictureitem::IID_IDlgPictureEvents);
}

// Clearing the pointer lets this run twice: the destructor calls it again after OnFinalRelease and
// then finds nothing to release.
void CDlgPicture::releasePicture()
{
    if (m_pPicture) {
        m_pPicture->Release();
        m_pPicture = nullptr;
    }
}

void CDlgPicture::Serialize(CArchive& ar)
{
    CDialogItem::Serialize(ar);
    if (ar.IsStoring()) {
        const QByteArray bytes = PictureBytes(m_pPicture);
        // A picture that yields no bytes is stored like no picture at all, as a single zero.
        if (bytes.isEmpty()) {
            ar << LONG(0);
        } else {
            ar << pictureitem::kPictureMarker;
            WritePictureStream(ar, bytes);
        }
    } else {
        releasePicture();
        LONG marker = 0;
        ar >> marker;
        // Picture data follows only after the marker. With any other value no stream is read and
        // the item stays without a picture.
        if (marker == pictureitem::kPictureMarker) {
            const QByteArray bytes = ReadPictureStream(ar);
            // Bytes that are no picture leave the item without one, as a failed load does.
            IDispatch* picture = nullptr;
            // The loaded object arrives with a reference that the item takes over, so there is no
            // AddRef here.
            if (SUCCEEDED(OleLoadPictureFromBytes(bytes, IID_IDispatch, reinterpret_cast<void**>(&picture))))
                m_pPicture = picture;
        }
    }
    SerializeReserved(ar, 5);
}

void CDlgPicture::CopyFrom(const CDialogItem& source)
{
    CDialogItem::CopyFrom(source);
    auto* s = dynamic_cast<const CDlgPicture*>(&source);
    // Copying from itself has to stop here, or the release below would drop the picture before its
    // bytes are read.
    if (!s || s == this)
        return;
    // The copy gets its own picture object made from the source's bytes.
    releasePicture();
    const QByteArray bytes = PictureBytes(s->m_pPicture);
    IDispatch* picture = nullptr;
    if (!bytes.isEmpty() && SUCCEEDED(OleLoadPictureFromBytes(bytes, IID_IDispatch, reinterpret_cast<void**>(&picture))))
        m_pPicture = picture;
}

CDialogItem* CDlgPicture::Clone() const
{
    return CloneItem(*this);
}

QLabel* CDlgPicture::label() const
{
    return qobject_cast<QLabel*>(m_hWnd);
}

QWidget* CDlgPicture::CreateControl(QWidget* parent)
{
    if (m_pPicture)
        FitToPicture();
    auto* widget = new QLabel(parent);
    widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label is the filter's parent and deletes it along with itself.
    AfxInstallEventFilter(widget, new pictureitem::ClickFilter(this, widget));
    PlaceControl(widget);
    if (m_dwExStyle & WS_EX_CLIENTEDGE_)
        widget->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Comes after the placing because label() looks at m_hWnd; earlier the picture would not be
    // shown.
    applyPicture();
    return widget;
}

void CDlgPicture::applyPicture()
{
    if (QLabel* l = label()) {
        l->setPixmap(m_pPicture ? pictureitem::PixmapOf(m_pPicture) : QPixmap());
        l->update();
    }
}

// The codes are those ClickFilter sends; true means that the notification was handled, and other
// codes are left to the caller.
bool CDlgPicture::OnControlCommand(WORD code)
{
    if (code == NC_CLICKED) {
        FireEvent(pictureitem::evOnClick);
        return true;
    }
    if (code == 1) {
        FireEvent(pictureitem::evOnDblClick);
        return true;
    }
    return false;
}

void CDlgPicture::DoClick()
{
    FireEvent(pictureitem::evOnClick);
}

// With a picture, the answer is the item's present rectangle, which FitToPicture sets in design;
// -1 by -1 stands for no fixed size.
QSize CDlgPicture::GetFixedSize() const
{
    return m_pPicture ? QSize(m_rect.width(), m_rect.height()) : QSize(-1, -1);
}

void CDlgPicture::FitToPicture()
{
    // The size stays as it is when there is no picture, when the object is not a CStdPicture, or
    // when there is no document to give the font.
    auto* std = dynamic_cast<CStdPicture*>(CAutomationObject::FromIDispatch(m_pPicture));
    if (!std || !m_pDoc)
        return;
    // HIMETRIC (0.01 mm) to pixels at 96 per inch, then to dialog units, one border added.
    const int cx = int((std->GetWidth() * 96 + 1270) / 2540) + 1;
    // Adding 1270, half of 2540, rounds to the nearest pixel: a height of 2540, one inch, gives
    // 96, and 97 with the border.
    const int cy = int((std->GetHeight() * 96 + 1270) / 2540) + 1;
    // The running window takes pixels directly, and m_rect keeps the designed size.
    if (IsRunning()) {
        m_hWnd->resize(cx, cy);
        return;
    }
    // The item holds dialog units of the dialog's font: rounded up, so the picture fits whole.
    const DialogBaseUnits units = AfxDialogBaseUnits(m_pDoc->GetFont());
    // A dialog unit is a quarter of the base width and an eighth of the base height. With a base
    // width of 6, 97 pixels give (388 + 5) / 6 = 65 units, which cover 97.5 pixels; 64 would cut
    // the picture.
    m_rect.right = m_rect.left + (cx * 4 + units.x - 1) / units.x;
    m_rect.bottom = m_rect.top + (cy * 8 + units.y - 1) / units.y;
}

IDispatch* CDlgPicture::GetPicture()
{
    // The caller receives its own reference and has to release it.
    if (m_pPicture)
        m_pPicture->AddRef();
    return m_pPicture;
}

void CDlgPicture::SetPicture(IDispatch* picture)
{
    // The new reference is taken before the old one is dropped; otherwise setting the same picture
    // again could destroy it in between.
    if (picture)
        picture->AddRef();
    releasePicture();
    m_pPicture = picture;
    if (m_pPicture)
        FitToPicture();
    MarkModified();
    applyPicture();
    if (m_pDoc)
        m_pDoc->UpdateAllViews(nullptr, CDialogDoc::HintRedraw);
}

bool CDlgPicture::GetSunken()
{
    // The label's frame decides while there is one, since SetSunken may have changed it without
    // touching the design style.
    if (QLabel* l = label())
        return l->frameShape() != QFrame::NoFrame;
    return (m_dwExStyle & WS_EX_CLIENTEDGE_) != 0;
}

void CDlgPicture::SetSunken(bool on)
{
    if (on == GetSunken())
        return;
    // While running only the window changes: the design keeps its own look.
    if (QLabel* l = label()) {
        l->setFrameStyle(on ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
        return;
    }
    m_dwExStyle = on ? (m_dwExStyle | WS_EX_CLIENTEDGE_) : (m_dwExStyle & ~WS_EX_CLIENTEDGE_);
    if (m_pPicture)
        FitToPicture();
    MarkModified();
}
