/*
 * Gives scripts one shared set of line operations and lets two kinds of item carry them out on
 * their own Qt widget. The public members of the base, such as AddItem and SetItemParam, are
 * declared once, while the protected hooks below them are what the list box and the combo box
 * override. The two kinds also differ in their style bits and in whether an added line becomes
 * selected. The sort setting is kept as a style bit rather than in a field of its own.
 */
#pragma once
// The list box and the combo box: lines of text, each with a 32-bit number, that exist only in
// the running window (scripts fill them once the dialog runs). Scripts count lines from 1.

#include "dialogs/dialoglib.h"
#include "dialogs/items/dialogitem.h"

// Forward declarations are enough for the pointers returned below; code that calls into the
// widgets has to include the Qt headers itself.
class QListWidget;
class QComboBox;

// The line operations both kinds share, over the kind's window.
class CDlgListBase : public CDialogItem {
public:
    void Serialize(CArchive& ar) override;

    // The answer comes from the item's style, through the bit the kind names, so no window is
    // needed for it.
    bool GetSorted() { return HasStyle(sortStyle()); }
    void SetSorted(bool on);
    LONG GetCount() { return lineCount(); }
    LONG GetSelectedItem();
    void SetSelectedItem(LONG item);
    void Clear();
    LONG AddItem(const QString& text, const COleVariant& item);
    void RemoveItem(LONG item);
    QString GetItemText(LONG item);
    LONG GetItemParam(LONG item);
    void SetItemParam(LONG item, LONG value);

protected:
    virtual DWORD sortStyle() const = 0;
    // Style bits that belong with the sort bit. Zero, which the combo box keeps, adds none; the
    // list box names LBS_HASSTRINGS_.
    virtual DWORD sortExtra() const { return 0; }
    virtual int lineCount() const = 0;
    virtual QString lineText(int i) const = 0;
    virtual LONG lineParam(int i) const = 0;
    virtual void setLineParam(int i, LONG value) = 0;
    virtual void insertLine(int i, const QString& text) = 0;
    virtual void removeLine(int i) = 0;
    virtual void clearLines() = 0;
    virtual int currentLine() const = 0;
    virtual void setCurrentLine(int i) = 0;
    // Whether adding a line without a position selects it (the list box does).
    virtual bool selectsAdded() const = 0;
    // The place of a new line: sorted without regard to case when the sort style is on.
    int sortedPlace(const QString& text) const;
    void checkLine(LONG item) const;
};

class CDlgListBox : public CDlgListBase {
    // The macro needs a matching IMPLEMENT_SERIAL in one source file and a constructor that takes
    // no arguments.
    DECLARE_SERIAL(CDlgListBox)
public:
    CDlgListBox();
    static const DialogKindInfo& kindInfo();
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    bool OnControlCommand(WORD code) override;
    QString GetTypeName() const override { return QStringLiteral("DlgListBox"); }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

protected:
    DWORD sortStyle() const override { return LBS_SORT_; }
    DWORD sortExtra() const override { return LBS_HASSTRINGS_; }
    int lineCount() const override;
    QString lineText(int i) const override;
    LONG lineParam(int i) const override;
    void setLineParam(int i, LONG value) override;
    void insertLine(int i, const QString& text) override;
    void removeLine(int i) override;
    void clearLines() override;
    int currentLine() const override;
    void setCurrentLine(int i) override;
    bool selectsAdded() const override { return true; }

private:
    QListWidget* list() const;
};

class CDlgComboBox : public CDlgListBase {
    DECLARE_SERIAL(CDlgComboBox)
public:
    CDlgComboBox();
    static const DialogKindInfo& kindInfo();
    CDialogItem* Clone() const override;
    QWidget* CreateControl(QWidget* parent) override;
    bool OnControlCommand(WORD code) override;
    QString GetTypeName() const override { return QStringLiteral("DlgComboBox"); }
    QSize GetMinSize() const override { return {12, 12}; }
    void GetGUID(CScriptDocument::GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    // A combo box has a text of its own and a part that drops down, so these members stay out of
    // the shared base.
    QString GetComboContents();
    void SetComboContents(const QString& text);
    void ShowDropDown();

protected:
    DWORD sortStyle() const override { return CBS_SORT_; }
    int lineCount() const override;
    QString lineText(int i) const override;
    LONG lineParam(int i) const override;
    void setLineParam(int i, LONG value) override;
    void insertLine(int i, const QString& text) override;
    void removeLine(int i) override;
    void clearLines() override;
    int currentLine() const override;
    void setCurrentLine(int i) override;
    bool selectsAdded() const override { return false; }

private:
    QComboBox* combo() const;
};
