#pragma once
// CPropertyListBox: settings grouped under category rows that open and close, each setting a row
// with a name and a value edited in place, through a drop-down list, a yes/no choice, a date popup
// or a button. The list knows nothing of what a setting is: the rows are objects of classes
// derived from CPropertyListBoxProperty, and the value, its text, its choices and what a change
// means are theirs.

#include "base/properties/inplace.h"
#include "platform/core/datetime.h"
#include "platform/core/olevariant.h"

#include <QColor>
#include <QStringList>
#include <list>
#include <memory>
#include <vector>

class CCalendar;
class QLineEdit;
class QListWidget;
class CPropertyListBoxView;
class CPropertyListBox;

// The button of a setting row.
enum PropertyButtonType { pbtNone = 0, pbtDropDown = 1, pbtDots = 2, pbtGlyph3 = 3, pbtGlyph4 = 4 };

// The list tells its parent of every selection change: WM_COMMAND, its id, this code.
constexpr WORD PLBN_SELCHANGED = 0xFFFD;
constexpr WORD EN_PROP_NEXT = 0x070B;
constexpr UINT IDC_PROP_CALENDAR = 501;

class CPropertyListBoxItem {
public:
    CPropertyListBoxItem(const QString& name, int type) : m_strName(name), m_nType(type) {}
    virtual ~CPropertyListBoxItem() = default;

    QString m_strName;
    QString m_strSecond; // kept for the rows' own use; the list does not read it
    int m_nType;

    virtual bool IsCategory() const = 0;
    virtual bool IsExpanded() const { return false; }
    virtual void SetExpanded(bool) {}
    virtual QString GetValueText() const { return {}; }
    virtual bool HasButton() const { return false; }
    virtual bool IsColor() const { return m_nType == 9; }
    virtual bool IsTextLocked() const { return false; }
    virtual PropertyButtonType GetButtonType() const;
    virtual QStringList FillListBox() const;
    virtual int GetListBoxSelection() const { return 1; }
    virtual QString GetBoolChoices() const; // "Yes|No" in the interface language
    virtual QString GetListChoices() const { return {}; }
    virtual bool IsReadOnly() const { return false; }
    virtual bool GetTextColor(QColor&) const { return false; }
    virtual void OnChanged() {}
    virtual void OnChanging() {}
    virtual bool ResetValue() { return false; }
    virtual bool SetValueText(const QString&) { return false; }
    virtual bool SetValueBoolean(bool) { return false; }
    virtual void ToggleValueBoolean() {}
    virtual bool SetValueListbox(int) { return false; }
    virtual COleDateTime GetDateTimeValue() const { return COleDateTime(0.0); }
    virtual QString GetName() const { return m_strName; }
};

class CPropertyListBoxProperty : public CPropertyListBoxItem {
public:
    using CPropertyListBoxItem::CPropertyListBoxItem;
    COleVariant m_varValue;

    bool IsCategory() const override { return false; }
    bool HasButton() const override { return GetButtonType() != pbtNone; }
    int GetListBoxSelection() const override;
    bool SetValueBoolean(bool value) override;
    void ToggleValueBoolean() override;
    bool SetValueListbox(int index) override;
    COleDateTime GetDateTimeValue() const override;
    void SetValue(const COleVariant& value) { m_varValue = value; }
};

// A category row; it owns its settings.
class CPropertyListBoxCategory : public CPropertyListBoxItem {
public:
    explicit CPropertyListBoxCategory(const QString& name, bool expanded = true)
        : CPropertyListBoxItem(name, 0), m_bExpanded(expanded)
    {}
    ~CPropertyListBoxCategory() override;

    bool IsCategory() const override { return true; }
    bool IsExpanded() const override { return m_bExpanded; }
    void SetExpanded(bool on) override { m_bExpanded = on; }
    // Takes the setting; it shows in the order added.
    void AddProperty(CPropertyListBoxProperty* setting) { m_settings.push_back(setting); }
    const std::list<CPropertyListBoxProperty*>& Settings() const { return m_settings; }

private:
    bool m_bExpanded;
    std::list<CPropertyListBoxProperty*> m_settings;
};

class CPropertyListBox : public CWnd {
public:
    CPropertyListBox();
    ~CPropertyListBox() override;

    BOOL Create(QWidget* parent, UINT nID);
    // Appends a category (the list takes it); an open one brings its settings after it.
    void AddCategory(CPropertyListBoxCategory* category);
    void ResetContent();

    int GetCount() const { return int(m_rows.size()); }
    CPropertyListBoxItem* GetItem(int index) const;
    int GetCurSel() const { return m_nCurSel; }
    void SetCurSel(int index);
    int RowHeight(int index) const;
    QRect ItemRect(int index) const;

    virtual void ToggleCategory(int index);
    virtual int GetNamePartWidth() const { return m_nNameWidth; }
    virtual void OnItemChanging(CPropertyListBoxItem* item) { item->OnChanging(); }
    virtual void OnItemChanged(CPropertyListBoxItem* item) { item->OnChanged(); }
    virtual void OnButtonClick(CPropertyListBoxItem* item, int y);
    virtual void ShowListDropDown(CPropertyListBoxItem* item, int y);
    virtual void ShowDateDropDown(CPropertyListBoxItem* item, int y);
    void OnShowAgain();

    // Enter in the editor moves it on to the next setting row.
    bool m_bNextRow = false;

    QLineEdit* Editor() const { return m_editor; }
    QListWidget* DropDown() const { return m_dropDown; }
    CCalendar* Calendar() const { return m_calendar; }
    QRect ButtonRect() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class CPropertyListBoxView;
    void PlaceEditor();
    void TakeEditorText();
    void ApplyChoice();
    void NextRow();
    void TellParent();
    int RowAt(int y) const;

    std::vector<CPropertyListBoxItem*> m_rows; // shown rows; categories owned by m_categories
    std::vector<std::unique_ptr<CPropertyListBoxCategory>> m_categories;
    CPropertyListBoxView* m_view = nullptr;
    QLineEdit* m_editor = nullptr;
    QListWidget* m_dropDown = nullptr;
    CCalendar* m_calendar = nullptr; // the date popup, bound to m_date
    COleDateTime m_date;
    int m_nCurSel = -1;
    int m_nEditorRow = -1;
    int m_nAppliedRow = -1;
    int m_nNameWidth = 140;
    bool m_bButtonPressed = false;
};
