#pragma once
// The dialogs of facts: the history of one fact (every dated value, with new, change and delete),
// the dialog of one dated value, and the definition of a new fact.

#include "base/foundation/commandids.h"
#include "base/ui/hcdialog.h"
#include "data/values/facts.h"
#include "program/items/paramdialogs.h"
#include "program/shell/ids.h"

#include <memory>
#include <vector>

class CFacts;
class CDateCombo;
class CEditWithDots;
class CValueListCtrl;
class QTreeWidget;

enum : UINT {
    IDD_FACT_HISTORY = 474,
    IDC_FACT_HISTORY_LIST = 11000,
    IDD_NEW_FACT = 475,
    IDD_FACT_VALUE = 476,
    IDC_FACT_VALUE_DATE = 1031, // the value's date, then in one place the field of the fact's type:
    IDC_FACT_VALUE_TEXT = 11004, // a text or a number, a date, a choice of yes/no or of an
    IDC_FACT_VALUE_AS_DATE = 3161, // enumeration's values, or a reference
    IDC_FACT_VALUE_CHOICE = 1071,
    IDC_FACT_VALUE_REF = 11005,
    IDS_FACT_HISTORY_COLUMNS = 22244,
    IDS_FACT_REF_CAPTION = 22242,
    IDS_FACT_ENUM_CAPTION = 22243,
    IDS_NEW_FACT_NAME = 22245,
    IDS_FACT_EXISTS_UI = 28092,
    IDS_DELETE_FACT_ASK = 28093,
    IDS_DELETE_FACT_VALUE_ASK = 28094,
    IDS_BAD_FACT_VALUE = 28095,
    IDS_FACT_DATE_NEEDED = 28098,
};

// What a fact is: the parts the dialogs need to show and read its values.
struct FactShape {
    long id = 0;
    unsigned short type = VT_BSTR;
    long refKind = 0;
    long root = 0;
    QString captions;
};

// The text of a fact's value as the lists show it (the no-value text for none).
QString FactValueText(const COleVariant& value, const FactShape& shape);

class CFactValueDialog : public CHCDialog {
public:
    CFactValueDialog(const FactShape& shape, bool existing);
    ~CFactValueDialog() override;

    COleDateTime m_date;
    COleVariant m_value = COleVariant::Null();

    BOOL OnInitDialog() override;
    void OnOK() override;
    CDateCombo& DateCombo() { return *m_dateCombo; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnTakeReference();
    void OnDots();
    void enableOk();

private:
    FactShape m_shape;
    bool m_existing;
    long m_refId = 0;
    std::unique_ptr<CDateCombo> m_dateCombo, m_valueDate;
    std::unique_ptr<CEditWithDots> m_ref;
};

class CFactHistoryDialog : public CHCDialog {
public:
    struct CItem {
        COleVariant value;
        COleDateTime date;
    };

    CFactHistoryDialog(const FullElementType& key, const FactShape& shape, bool readOnly, const QString& caption);
    ~CFactHistoryDialog() override;

    std::vector<CItem> m_items;
    bool m_bChanged = false;

    BOOL OnInitDialog() override;
    void Fill();
    QTreeWidget* list() const;
    bool NewValue();
    bool ChangeValue();
    bool DeleteValue();

protected:
    DECLARE_MESSAGE_MAP()
    void OnNew() { NewValue(); }
    void OnChange() { ChangeValue(); }
    void OnDelete() { DeleteValue(); }
    void updateButtons();

private:
    int selectedIndex() const;
    bool write(const COleDateTime& date, const COleVariant& value, bool update);
    void selectDate(const COleDateTime& date);
    FullElementType m_key;
    FactShape m_shape;
    bool m_bReadOnly;
    QString m_caption;
};

class CFactNewDialog : public CNewValueDialog {
public:
    CFactNewDialog(CFacts& facts) : CNewValueDialog(IDD_NEW_FACT, IDS_NEW_FACT_NAME, false), m_facts(facts) {}
    long m_id = 0;

protected:
    bool Create() override;
    CFacts& m_facts;
};
