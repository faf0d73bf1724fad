#pragma once
// The date item: a date typed or picked from a drop-down calendar (the common library's date
// combo). It binds to data through DataSource like the edit and reports every change.

#include "base/controls/datecombo.h"
#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"

class CDlgDate : public CDialogItem {
    DECLARE_SERIAL(CDlgDate)
public:
    CDlgDate();
    ~CDlgDate() override;
    static const DialogKindInfo& kindInfo();

    CDateCombo m_dateCombo;
    COleVariant m_varBound;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CDialogItem& source) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    bool OnControlCommand(WORD code) override;
    QString GetTypeName() const override { return QStringLiteral("DlgDate"); }
    QSize GetMinSize() const override { return {6, 12}; }
    QSize GetFixedSize() const override { return {-1, 12}; }
    DWORD GetResizeHandles() const override { return 0x1A0; }
    bool Recalc() override;
    bool CommitTyped() override { return m_dateCombo.CommitTyped(); }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    COleDateTime GetDate();
    void SetDate(const COleDateTime& date);
    COleVariant GetBound() { return m_varBound; }
    COleVariant GetValue();
    void SetValue(const COleVariant& value);

private:
    // Replaces the date; a valid date equal to the current one changes nothing.
    void storeDate(double value, bool report);
    bool m_bQuiet = false;
};
