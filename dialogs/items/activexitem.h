#pragma once
// The ActiveX item: a place on a dialog for a third-party control of the platform's control
// model. This system has no such controls: the item keeps the control's class, its rectangle in
// pixels and its saved state exactly as the file holds them, so that a dialog holding one opens,
// runs and saves unchanged; where the control would be, a running dialog shows a placeholder.
// Scripts reach the item's common members; names the item does not know are not found.

#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"

#include <QByteArray>

class CDlgActiveX : public CDialogItem {
    DECLARE_SERIAL(CDlgActiveX)
public:
    CDlgActiveX();
    static const DialogKindInfo& kindInfo();

    static constexpr LONG kStateMarker = 0xFEDC;
    static constexpr LONG kNoStateMarker = 0xABCD;

    QString m_strControlName = QStringLiteral("Unknown");
    CLSID m_clsid{};
    LONG m_rectPixels[4] = {0, 0, 0, 0};
    // The control's saved state as the file held it; written back unchanged.
    QByteArray m_state;
    bool m_bHasState = false;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CDialogItem& source) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    QString GetTypeName() const override { return m_strControlName; }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    DWORD GetDesignFlags() const override { return 0x180; }
    // A new item placed by the designer: the chosen control, with no saved state yet.
    bool SetControlClass(const GUID& clsid) override
    {
        m_clsid = clsid;
        m_state.clear();
        m_bHasState = false;
        return true;
    }

protected:
    ~CDlgActiveX() override = default;
};
