/*
 * One bool means something different in each kind, while storing it, copying it and firing OnClick
 * are written once in the shared base. Each kind supplies its own widget, its reaction to
 * NC_CLICKED and its script identity; the radio takes Checked and Multiline over from the check
 * box.
 */
#pragma once
// The system buttons: the command button (which may be the dialog's default or cancel button),
// the check box and the radio button (grouped by the group box that encloses them). All fire
// OnClick when clicked.

#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"

class CDlgButtonBase : public CDialogItem {
public:
    void Serialize(CArchive& ar) override;
    void CopyFrom(const CDialogItem& source) override;
    // The byte flag of the record: Cancel of the command button, Checked of the others.
    bool m_bFlag = false;

protected:
    void fireClick();
};

class CDlgButton : public CDlgButtonBase {
    DECLARE_SERIAL(CDlgButton)
public:
    CDlgButton();
    static const DialogKindInfo& kindInfo();
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    bool OnControlCommand(WORD code) override;
    QString GetTypeName() const override { return QStringLiteral("DlgButton"); }
    DWORD GetDesignFlags() const override;
    QSize GetMinSize() const override { return {6, 6}; }
    void ClearExclusiveFlag(int which) override;
    // Fires at once and needs no window. It skips the focus move and the commit of typed text that
    // a user's click goes through in OnControlCommand.
    void DoClick() override { fireClick(); }
    void PrepareForPaste() override;
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    // Default is a style bit and Cancel is m_bFlag, so one button can be both. Both setters call
    // RequireDesign first; the getters do not.
    bool GetDefault() { return HasStyle(BS_DEFPUSHBUTTON_); }
    void SetDefault(bool on);
    bool GetCancel() { return m_bFlag; }
    void SetCancel(bool on);
    void DoClickMember() { DoClick(); }
};

class CDlgCheck : public CDlgButtonBase {
    DECLARE_SERIAL(CDlgCheck)
public:
    CDlgCheck();
    static const DialogKindInfo& kindInfo();
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    bool OnControlCommand(WORD code) override;
    QString GetTypeName() const override { return QStringLiteral("DlgCheck"); }
    DWORD GetDesignFlags() const override { return DF_SIZE_TO_CONTENT | DF_INPLACE_CAPTION; }
    QSize GetMinSize() const override { return {8, 8}; }
    // The caption's line right of the box.
    QRect GetInPlaceRect(const QRect& pixels, int lineHeight) const override;
    void DoClick() override;
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    bool GetChecked();
    // With a live button this changes the widget alone; without one it changes the stored flag and
    // marks the item modified, unless the value is the same.
    void SetChecked(bool on);
    bool GetMultiline() { return HasStyle(BS_MULTILINE_); }
    void SetMultiline(bool on);
    void DoClickMember() { DoClick(); }

protected:
    // For CDlgRadio: true leaves out the check box's event interface, so that the derived
    // constructor can add the radio's instead. Either way the item starts checked.
    explicit CDlgCheck(bool radio);
};

class CDlgRadio : public CDlgCheck {
    DECLARE_SERIAL(CDlgRadio)
public:
    CDlgRadio();
    static const DialogKindInfo& kindInfo();
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    bool OnControlCommand(WORD code) override;
    QString GetTypeName() const override { return QStringLiteral("DlgRadio"); }
    void DoClick() override;
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
};
