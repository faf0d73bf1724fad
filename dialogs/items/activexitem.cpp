#include "dialogs/items/activexitem.h"

#include "platform/core/archive.h"

#include <QLabel>

// Written with schema 7; files of schema 6 hold the same record and are read too.
IMPLEMENT_SERIAL(CDlgActiveX, CDialogItem, VERSIONABLE_SCHEMA | 7)

namespace {

// {07C62A77-C8EE-4584-A66B-755DE102E808}, DlgActiveX ...78
constexpr IID IID_IDlgActiveX{0x07c62a77, 0xc8ee, 0x4584, {0xa6, 0x6b, 0x75, 0x5d, 0xe1, 0x02, 0xe8, 0x08}};
constexpr CLSID CLSID_DlgActiveX{0x07c62a78, 0xc8ee, 0x4584, {0xa6, 0x6b, 0x75, 0x5d, 0xe1, 0x02, 0xe8, 0x08}};

const DispatchMap* noEvents()
{
    return nullptr;
}

} // namespace

CDlgActiveX::CDlgActiveX() = default;

const DialogKindInfo& CDlgActiveX::kindInfo()
{
    static const DialogKindInfo info{u"DlgActiveX", CLSID_DlgActiveX, &CDlgActiveX::dispatchMap, &noEvents};
    return info;
}

const DispatchMap& CDlgActiveX::dispatchMap()
{
    static const DispatchMap map(QStringLiteral("IDlgActiveX"), IID_IDlgActiveX, &DialogControlMap());
    return map;
}

void CDlgActiveX::GetGUID(CScriptDocument::GuidType kind, GUID& guid)
{
    KindGuid(kind, guid, IID_IDlgActiveX, CLSID_DlgActiveX, GUID_NULL);
}

void CDlgActiveX::Serialize(CArchive& ar)
{
    if (ar.IsLoading()) {
        // Unknown (no object header) when the record is read on its own, as a copy does.
        const UINT schema = ar.GetObjectSchema();
        if (schema != 6 && schema != 7 && schema != 0xFFFFFFFFu)
            throw CArchiveException(CArchiveException::badSchema, QStringLiteral("CDlgActiveX schema %1").arg(schema));
    }
    CDialogItem::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_strControlName;
        if (m_bHasState) {
            ar << kStateMarker << LONG(0);
            ar.Write(m_rectPixels, sizeof m_rectPixels);
            ar.Write(&m_clsid, sizeof m_clsid);
            ar << LONG(m_state.size()) << LONG(0);
            ar.Write(m_state.constData(), UINT(m_state.size()));
        } else {
            ar << kNoStateMarker;
        }
        SerializeReserved(ar, 5);
        return;
    }
    LONG marker = 0;
    ar >> m_strControlName >> marker;
    m_bHasState = marker == kStateMarker;
    m_state.clear();
    if (m_bHasState) {
        LONG zero = 0, low = 0, high = 0;
        ar >> zero;
        ar.EnsureRead(m_rectPixels, sizeof m_rectPixels);
        ar.EnsureRead(&m_clsid, sizeof m_clsid);
        ar >> low >> high;
        // The length comes from the file: it must fit in what the archive still holds.
        if (low < 0 || low > ar.BytesRemaining())
            throw CArchiveException(CArchiveException::endOfFile, QStringLiteral("control state"));
        m_state.resize(low);
        ar.EnsureRead(m_state.data(), UINT(low));
    }
    SerializeReserved(ar, 5);
}

void CDlgActiveX::CopyFrom(const CDialogItem& source)
{
    CDialogItem::CopyFrom(source);
    if (auto* s = dynamic_cast<const CDlgActiveX*>(&source); s && s != this) {
        m_strControlName = s->m_strControlName;
        m_clsid = s->m_clsid;
        std::copy(std::begin(s->m_rectPixels), std::end(s->m_rectPixels), m_rectPixels);
        // With no live control to save, the copy keeps the state it would have started from.
        m_state = s->m_state;
        m_bHasState = s->m_bHasState;
    }
}

CDialogItem* CDlgActiveX::Clone() const
{
    return CloneItem(*this);
}

QWidget* CDlgActiveX::CreateControl(QWidget* parent)
{
    // The placeholder is not the item's window: for the common members the item never runs.
    auto* placeholder = new QLabel(QStringLiteral("%1\n(элемент ActiveX недоступен)").arg(m_strControlName), parent);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setWordWrap(true);
    placeholder->setFrameStyle(QFrame::Box | QFrame::Plain);
    placeholder->setGeometry(m_rectPixels[0], m_rectPixels[1], m_rectPixels[2] - m_rectPixels[0],
                             m_rectPixels[3] - m_rectPixels[1]);
    placeholder->setVisible((m_dwStyle & WS_VISIBLE_) != 0);
    return placeholder;
}
