#pragma once
// The edit item: a text box holding a typed value (long, double, currency, date or string, by
// DataType), shown through Format while it has no focus and in a plain form while it is edited.
// What the user types is parsed back into the value's type when the focus leaves; an edit bound
// through DataSource then writes the value back to the data (after the focus change, through a
// posted message) and lets the dialog recalculate.

#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"

class CDlgEdit : public CDialogItem {
    DECLARE_SERIAL(CDlgEdit)
public:
    CDlgEdit();
    ~CDlgEdit() override;
    static const DialogKindInfo& kindInfo();

    int m_nMaxLength = 0;
    COleVariant m_varValue;
    COleVariant m_varBound;

    void Serialize(CArchive& ar) override;
    void CopyFrom(const CDialogItem& source) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    bool OnControlCommand(WORD code) override;
    void OnCommit() override;
    QString GetTypeName() const override { return QStringLiteral("DlgEdit"); }
    DWORD GetDesignFlags() const override;
    QSize GetMinSize() const override { return {6, 12}; }
    bool Recalc() override;
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    // The value reset to the empty value of DataType.
    void ResetType();
    // Stores an incoming value converted to the type Value has now, then shows it.
    void ConvertIntoValue(const VARIANT& input);
    void RefreshShownText(bool forEditing = false);
    // The window's text parsed into Value.
    void CommitText();
    // Whether typed text is an amount: digits with a decimal comma or point and optional group
    // spaces; an empty text is the amount 0.
    static bool IsAmountText(const QString& text);

    QString GetText() { return GetCaption(); }
    void SetText(const QString& text);
    bool GetMultiline() { return HasStyle(ES_MULTILINE_); }
    void SetMultiline(bool on);
    COleVariant GetBound() { return m_varBound; }
    bool GetPassword() { return HasStyle(ES_PASSWORD_); }
    void SetPassword(bool on);
    SHORT GetDataType() { return SHORT(m_nDataType); }
    void SetDataType(SHORT type);
    QString GetFormat() { return m_strFormat; }
    void SetFormat(const QString& format);
    COleVariant GetValue() { return m_varValue; }
    void SetValue(const COleVariant& value);
    bool GetReadOnly() { return HasStyle(ES_READONLY_); }
    void SetReadOnly(bool on);
    SHORT GetMaxLength();
    void SetMaxLength(SHORT length);
    void Cut();
    void Copy();
    void Paste();
    LONG GetEditAlignment() { return GetAlignment(); }
    void SetAlignment(LONG value);

private:
    // Text that is no amount leaving a money edit: a message, the value shown again, the focus back.
    void RefuseText();
    QString windowText() const;
    void setWindowText(const QString& text);
    bool windowModified() const;
    void clearWindowModified();
    QObject* m_filter = nullptr;
};
