#pragma once
// The selector: a text box with a dots button that picks a value through the program's own
// choosers. Bound through DataSource, the button assigns the empty value VoidValue to the bound
// property (which makes the program's objects open their element selector) and a committed text
// is assigned as it stands; DataSourceCheck tells whether an assignment took effect.

#include "base/controls/editdots.h"
#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"

class CDlgSelector : public CDialogItem {
    DECLARE_SERIAL(CDlgSelector)
public:
    CDlgSelector();
    static const DialogKindInfo& kindInfo();

    CEditWithDots m_edit;
    COleVariant m_varBound;

    void Serialize(CArchive& ar) override;
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    void OnDetachWindow() override;
    bool OnControlCommand(WORD code) override;
    QString GetTypeName() const override { return QStringLiteral("DlgSelector"); }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    DWORD GetDesignFlags() const override;
    QSize GetMinSize() const override { return {6, 12}; }
    bool Recalc() override;
    void OnCommit() override { CommitText(); }

    // The dots button (or F4).
    void OnDots();
    // The typed text goes to the bound data (or OnTextChanged without DataSource).
    void CommitText();

    COleVariant GetInternalBoundValue() { return m_varBound; }
    bool GetMultiline();
    void SetMultiline(bool on);
    QString GetText() { return GetCaption(); }
    void SetText(const QString& text) { SetCaption(text); }
    void RecalcMember() { Recalc(); }
    LONG GetAlignmentMember();
    void SetAlignmentMember(LONG align);

protected:
    ~CDlgSelector() override = default;

private:
    void fireOnBound();
    void selectAll();
    // The text's alignment in the box of either form, from the item's style.
    Qt::Alignment textAlignment() const;
    // The text box of either form (one line, or several).
    bool windowModified() const;
    void clearWindowModified();
    void setWindowText(const QString& text);
};
