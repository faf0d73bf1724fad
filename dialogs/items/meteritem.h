#pragma once
// The meter: a progress bar that scripts advance while the dialog runs.

#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"

class QProgressBar;

class CDlgMeter : public CDialogItem {
    DECLARE_SERIAL(CDlgMeter)
public:
    CDlgMeter();
    static const DialogKindInfo& kindInfo();

    int m_nPos = 0;
    int m_nMin = 0;
    int m_nMax = 100;
    COLORREF m_clrBar;
    int m_nStep = 10; // the window's step (PBM_SETSTEP), not stored

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CDialogItem& source) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    // A sunken frame with the filled part of the bar: one bar when smooth, else blocks.
    void DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const override;
    QString GetTypeName() const override { return QStringLiteral("DlgMeter"); }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    bool GetVertical() { return HasStyle(kVertical); }
    void SetVertical(bool on);
    LONG GetPos();
    void SetPos(LONG pos);
    bool GetSmooth() { return HasStyle(kSmooth); }
    void SetSmooth(bool on);
    LONG GetMin();
    void SetMin(LONG value);
    LONG GetMax();
    void SetMax(LONG value);
    LONG GetBarColor() { return LONG(m_clrBar); }
    void SetBarColor(LONG color);
    void StepIt();
    void SetStep(LONG value);
    void OffsetPos(LONG value);

    static constexpr DWORD kSmooth = 0x1; // PBS_SMOOTH
    static constexpr DWORD kVertical = 0x4; // PBS_VERTICAL

private:
    QProgressBar* bar() const;
    void applyColor();
};
