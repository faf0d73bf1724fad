#pragma once
// The picture: a bitmap or icon shown in a static control, replaceable by scripts, that fires
// click events. The picture object's image bytes are stored in the item's record.

#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"

class QLabel;

class CDlgPicture : public CDialogItem {
    DECLARE_SERIAL(CDlgPicture)
public:
    CDlgPicture();
    static const DialogKindInfo& kindInfo();

    // The picture object (one reference), or null.
    IDispatch* m_pPicture = nullptr;

    void Serialize(CArchive& ar) override;
    void OnFinalRelease() override;
    void CopyFrom(const CDialogItem& source) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    bool OnControlCommand(WORD code) override;
    QString GetTypeName() const override { return QStringLiteral("DlgPicture"); }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    void DoClick() override;
    QSize GetFixedSize() const override;
    DWORD GetResizeHandles() const override { return m_pPicture ? 0x100 : 0x1FF; }

    IDispatch* GetPicture();
    void SetPicture(IDispatch* picture);
    bool GetSunken();
    void SetSunken(bool on);

    // The item takes the picture's size plus one border.
    void FitToPicture();

protected:
    ~CDlgPicture() override;

private:
    void releasePicture();
    void applyPicture();
    QLabel* label() const;
};
