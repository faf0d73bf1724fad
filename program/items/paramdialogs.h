#pragma once
// The dialogs that edit one parameter: the value editors by type (integer or reference, double,
// money, date, text, yes/no), the rename dialog, and the definition of a new parameter or fact
// (a name, the kind of value and, for yes/no, its two captions). Bad input keeps a dialog open
// with its message.

#include "base/ui/hcdialog.h"
#include "data/values/params.h"

#include <memory>

class CDateCombo;
class CEditWithDots;
class QComboBox;

enum : UINT {
    IDD_PRM_LONG = 543, // the value editors of a parameter of each type
    IDD_PRM_DOUBLE = 542,
    IDD_PRM_CURRENCY = 540,
    IDD_PRM_DATE = 541,
    IDD_PRM_STRING = 545,
    IDD_PRM_BOOLEAN = 449,
    IDC_PRM_NAME = 1045, // the parameter's name above its value
    IDC_PRM_VALUE = 11003, // the typed value of an integer, number, amount or text
    IDC_PRM_REF = 11004, // an integer's value as a reference
    IDC_PRM_ENUM = 1031, // an integer's value as an enumeration's value
    IDC_PRM_DATE = 1031,
    IDC_PRM_YES_NO = 1071,
    IDD_PRM_RENAME = 544,
    IDC_PRM_RENAME_OLD = 1045,
    IDC_PRM_RENAME_NEW = 11003,
    IDD_NEW_PARAM = 539, // a new parameter or fact: its name, the kind of its values (the radios
    IDC_NEW_VALUE_NAME = 1045, // in the order of the value types), what an integer refers to, the
    IDC_NEW_VALUE_INTEGER = 11008, // enumeration, and the captions of a yes/no
    IDC_NEW_VALUE_YES_NO = 11013,
    IDC_NEW_VALUE_REF_KIND = 1031,
    IDC_NEW_VALUE_ENUM = 1071,
    IDC_NEW_VALUE_CAPTIONS_LABEL = 11064,
    IDC_NEW_VALUE_YES = 1022,
    IDC_NEW_VALUE_NO = 1028,
    IDS_REF_CAPTION = 22239,
    IDS_ENUM_CAPTION = 22240,
    IDS_NEW_PARAM_NAME = 22238,
    IDS_PARAM_NAME_EMPTY = 28293,
    IDS_BOTH_CAPTIONS = 28296,
    IDS_CHOOSE_ENUM = 28090,
    IDS_KIND_CAPTIONS = 22246,
};

// The base of the value editors: the parameter's name in IDC_PRM_NAME; `m_value` in and out.
class CPrmEditor : public CHCDialog {
public:
    CPrmEditor(UINT nIDTemplate, const PARAM_INFO& info);
    COleVariant m_value;
    BOOL OnInitDialog() override;

protected:
    void enableOkOnChange(int id);
    const PARAM_INFO& m_info;
};

class CPrmLong : public CPrmEditor {
public:
    explicit CPrmLong(const PARAM_INFO& info);
    ~CPrmLong() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    // The reference field's text was left after a change: look it up.
    void TakeReferenceText();
    // The dots of the reference field: the selector of the kind.
    void OnDots();

protected:
    DECLARE_MESSAGE_MAP()

private:
    long m_refId = 0;
    std::unique_ptr<CEditWithDots> m_ref;
};

class CPrmDouble : public CPrmEditor {
public:
    explicit CPrmDouble(const PARAM_INFO& info) : CPrmEditor(IDD_PRM_DOUBLE, info) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CPrmCurrency : public CPrmEditor {
public:
    explicit CPrmCurrency(const PARAM_INFO& info) : CPrmEditor(IDD_PRM_CURRENCY, info) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CPrmDate : public CPrmEditor {
public:
    explicit CPrmDate(const PARAM_INFO& info);
    ~CPrmDate() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<CDateCombo> m_date;
};

class CPrmString : public CPrmEditor {
public:
    explicit CPrmString(const PARAM_INFO& info) : CPrmEditor(IDD_PRM_STRING, info) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CPrmBoolean : public CPrmEditor {
public:
    explicit CPrmBoolean(const PARAM_INFO& info) : CPrmEditor(IDD_PRM_BOOLEAN, info) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
};

// Runs the editor of the parameter's type; true with the new value when it ended with OK.
bool RunParamEditor(const PARAM_INFO& info, COleVariant& value);

class CPrmRename : public CHCDialog {
public:
    // The caption shows the id of what is renamed.
    CPrmRename(const QString& name, long id) : CHCDialog(IDD_PRM_RENAME), m_name(name), m_id(id) {}
    QString m_name;
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    long m_id;
};

// The definition of a new value name: radio buttons for the kind of value, the name,
// the reference kind, the enumeration and the yes/no captions.
class CNewValueDialog : public CHCDialog {
public:
    // `norm`: the value kinds offer the norms (parameters do, facts do not).
    CNewValueDialog(UINT nIDTemplate, UINT nIDDefaultName, bool norm);

    QString m_name;
    unsigned short m_type = VT_BSTR;
    long m_refKind = 0;
    long m_root = 0;
    QString m_captions;

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    // Stores the definition; false keeps the dialog open (the failure has been shown).
    virtual bool Create() = 0;
    void OnKind(UINT id = 0);
    void OnRefKind();
    int kind() const;
    UINT m_nIDDefaultName;
    bool m_norm;
};

class CNewParamDialog : public CNewValueDialog {
public:
    explicit CNewParamDialog(const FullElementType& key)
        : CNewValueDialog(IDD_NEW_PARAM, IDS_NEW_PARAM_NAME, true), m_key(key)
    {}
    DB_PARAM_INFO m_info;

protected:
    bool Create() override;
    FullElementType m_key;
};

// The reference kind of each entry of the value-kind combo, in order.
const std::vector<long>& ValueRefKinds(bool norm);
