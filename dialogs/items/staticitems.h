#pragma once
// The decorating items: the label (a text, optionally computed from DataSource), the frame (a
// black or etched rectangle, or an etched line when one unit thin) and the group box (a titled
// frame that groups the radio buttons it encloses). None has events.

#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"

class CDlgStatic : public CDialogItem {
    DECLARE_SERIAL(CDlgStatic)
public:
    CDlgStatic();
    static const DialogKindInfo& kindInfo();
    void Serialize(CArchive& ar) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    QString GetTypeName() const override { return QStringLiteral("DlgLabel"); }
    DWORD GetDesignFlags() const override;
    QSize GetMinSize() const override { return {8, 8}; }
    bool Recalc() override;
    QSize CalcContentSize(const QFont& font) const override;
    void SetInPlaceText(const QString& text) override;
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    QString GetLabelCaption() { return GetCaption(); }
    void SetCaptionAuto(const QString& text);
    LONG GetLabelAlignment() { return GetAlignment(); }
    bool GetSunken();
    void SetSunken(bool on);
    bool GetMultiline() { return !HasStyle(SS_CENTERIMAGE_); }
    void SetMultiline(bool on);
    bool GetAutoSize() { return (m_dwItemFlags & IF_AUTOSIZE) != 0; }
    void SetAutoSize(bool on);
    void SetAlignment(LONG value);

private:
    void applyAlignment();
    // In the designer, a label with AutoSize fits itself to its caption.
    void autoSizeCheck();
};

class CDlgFrame : public CDialogItem {
    DECLARE_SERIAL(CDlgFrame)
public:
    CDlgFrame();
    static const DialogKindInfo& kindInfo();
    void Serialize(CArchive& ar) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    QString GetTypeName() const override { return QStringLiteral("DlgFrame"); }
    QSize GetMinSize() const override { return {1, 1}; }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    bool GetEtched() { return (m_dwStyle & 0x1F) == SS_ETCHEDFRAME_; }
    void SetEtched(bool on);
};

class CDlgGroupBox : public CDialogItem {
    DECLARE_SERIAL(CDlgGroupBox)
public:
    CDlgGroupBox();
    static const DialogKindInfo& kindInfo();
    void Serialize(CArchive& ar) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    QString GetTypeName() const override { return QStringLiteral("DlgGroupBox"); }
    DWORD GetDesignFlags() const override { return DF_INPLACE_CAPTION | DF_BORDER_ONLY; }
    // The title line, not the whole box.
    QRect GetInPlaceRect(const QRect& pixels, int lineHeight) const override;
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
};
