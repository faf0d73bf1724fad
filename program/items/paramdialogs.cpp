/*
 * Dialogs that edit the value of a parameter, rename a parameter and create a new value.
 * RunParamEditor picks an editor by the parameter's type; the editor shows m_value when it opens
 * and rebuilds it in OnOK, and the caller's variable is written only after OK. Most editors use a
 * null variant for "no value", and the numeric ones stay open on text they cannot read.
 * CNewValueDialog collects name, type, reference kind and captions in members and then calls
 * Create, which CNewParamDialog implements by adding the parameter to the database.
 */
#include "program/items/paramdialogs.h"

#include "base/controls/datecombo.h"
#include "base/controls/editdots.h"
#include "base/foundation/patterns.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/items/enums.h"
#include "program/items/valuelist.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>

#include <cmath>

namespace {

// Gives null when the control is absent or is no line edit, so callers test the result.
QLineEdit* lineEdit(const CWnd* dlg, int id)
{
    return qobject_cast<QLineEdit*>(dlg->GetDlgItemWidget(id));
}

void focus(CWnd* dlg, int id)
{
    if (QWidget* w = dlg->GetDlgItemWidget(id))
        w->setFocus();
}

} // namespace

// ---- value editors -------------------------------------------------------------------------------

CPrmEditor::CPrmEditor(UINT nIDTemplate, const PARAM_INFO& info)
    : CHCDialog(nIDTemplate), m_value(info.Value), m_info(info)
{}

BOOL CPrmEditor::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    SetDlgItemText(IDC_PRM_NAME, m_info.Name.toQString());
    return TRUE;
}

// Disables OK until the user changes the given control, which may be a line edit or a combo box.
// Call it after the control has been set up.
void CPrmEditor::enableOkOnChange(int id)
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    const auto enable = [this] {
        if (CWnd* ok = GetDlgItem(IDOK))
            ok->EnableWindow(TRUE);
    };
    // textEdited and activated fire for the user's actions, not for values set by code, so filling
    // the field does not enable OK.
    if (QLineEdit* e = lineEdit(this, id))
        QObject::connect(e, &QLineEdit::textEdited, e, enable);
    if (QComboBox* c = ComboOf(this, id))
        QObject::connect(c, &QComboBox::activated, c, enable);
}

CPrmLong::CPrmLong(const PARAM_INFO& info) : CPrmEditor(IDD_PRM_LONG, info), m_ref(std::make_unique<CEditWithDots>()) {}
CPrmLong::~CPrmLong() = default;

// Taking and clearing the text end in the same method, which turns whatever the field holds into
// an id.
BEGIN_MESSAGE_MAP(CPrmLong, CPrmEditor)
ON_CONTROL(EN_DOTS_TAKE, IDC_PRM_REF, TakeReferenceText)
ON_CONTROL(EN_DOTS_CLEAR, IDC_PRM_REF, TakeReferenceText)
ON_CONTROL(EN_DOTS_BUTTON, IDC_PRM_REF, OnDots)
END_MESSAGE_MAP()

BOOL CPrmLong::OnInitDialog()
{
    CPrmEditor::OnInitDialog();
    const long refKind = m_info.RefKind;
    // Serves references and enumerations alike; 0 means that nothing is referred to.
    m_refId = m_value.vt == VT_I4 ? m_value.lVal : 0;
    // One of three controls is shown: the number field for kind 0, the list for kind 18 and the
    // reference field for any other kind.
    ShowControl(this, IDC_PRM_VALUE, refKind == 0);
    ShowControl(this, IDC_PRM_REF, refKind != 0 && refKind != 18);
    ShowControl(this, IDC_PRM_ENUM, refKind == 18);
    if (refKind == 0) {
        SetDlgItemText(IDC_PRM_VALUE, m_value.vt == VT_I4 ? QString::number(m_value.lVal) : QString());
        enableOkOnChange(IDC_PRM_VALUE);
    } else if (refKind == 18) {
        SetWindowText(AfxLoadString(IDS_ENUM_CAPTION));
        FillEnumValues(ComboOf(this, IDC_PRM_ENUM), m_info.RefExtra, m_refId);
        enableOkOnChange(IDC_PRM_ENUM);
    } else {
        SetWindowText(AfxLoadString(IDS_REF_CAPTION));
        m_ref->SubclassDlgItem(IDC_PRM_REF, this);
        // Without a selector for the kind the name is typed.
        if (!CanSelectReference(refKind))
            m_ref->DisableDot();
        SetDlgItemText(IDC_PRM_REF, ReferenceFieldText(refKind, m_refId, m_info.RefExtra));
        enableOkOnChange(IDC_PRM_REF);
    }
    return TRUE;
}

void CPrmLong::TakeReferenceText()
{
    // The :: is needed because this method hides the global function of the same name.
    m_refId = ::TakeReferenceText(lineEdit(this, IDC_PRM_REF), m_info.RefKind, m_info.RefExtra, m_refId);
}

void CPrmLong::OnDots()
{
    if (!SelectReference(m_info.RefKind, m_refId))
        return;
    SetDlgItemText(IDC_PRM_REF, ReferenceFieldText(m_info.RefKind, m_refId, m_info.RefExtra));
    // The text was set by code, which does not trigger the connection made by enableOkOnChange, so
    // OK is enabled here.
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(TRUE);
}

void CPrmLong::OnOK()
{
    const long refKind = m_info.RefKind;
    if (refKind == 0) {
        const QString text = GetDlgItemText(IDC_PRM_VALUE);
        if (text.isEmpty()) {
            m_value = COleVariant::Null();
        } else {
            // A whole number with an optional minus sign: a parameter holds any 32-bit value.
            bool ok = QRegularExpression(QStringLiteral("^-?[0-9]+$")).match(text).hasMatch();
            // toLongLong fails on digits that exceed even 64 bits; the comparison then enforces 32
            // bits. 2147483647 passes and 2147483648 is refused.
            const qlonglong n = ok ? text.toLongLong(&ok) : 0;
            if (!ok || n > 0x7fffffffLL || n < -0x80000000LL) {
                AfxMessageBox(AFX_IDP_PARSE_INT, MB_OK | MB_ICONWARNING);
                focus(this, IDC_PRM_VALUE);
                return;
            }
            m_value = COleVariant(LONG(n));
        }
    } else if (refKind == 18) {
        QComboBox* box = ComboOf(this, IDC_PRM_ENUM);
        // With no entry selected m_value stays as it was; an entry with id 0 is stored as null.
        if (box && box->currentIndex() >= 0) {
            const long id = box->currentData().toInt();
            m_value = id ? COleVariant(LONG(id)) : COleVariant::Null();
        }
    } else {
        // OK may be pressed before typed text has been turned into an id; without this step the
        // previous m_refId would be stored.
        if (lineEdit(this, IDC_PRM_REF) && lineEdit(this, IDC_PRM_REF)->isModified())
            TakeReferenceText();
        m_value = m_refId ? COleVariant(LONG(m_refId)) : COleVariant::Null();
    }
    CHCDialog::OnOK();
}

BOOL CPrmDouble::OnInitDialog()
{
    CPrmEditor::OnInitDialog();
    SetDlgItemText(IDC_PRM_VALUE, m_value.vt == VT_R8 ? QString::asprintf("%.15g", m_value.dblVal) : QString());
    enableOkOnChange(IDC_PRM_VALUE);
    return TRUE;
}

void CPrmDouble::OnOK()
{
    QString text = GetDlgItemText(IDC_PRM_VALUE);
    // Accepts a decimal comma and blanks between digits: "1 234,5" is read as 1234.5.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    text.remove(QLatin1Char(' '));
    if (text.isEmpty()) {
        m_value = COleVariant::Null();
    } else {
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok || !std::isfinite(d)) {
            AfxMessageBox(AFX_IDP_PARSE_REAL, MB_OK | MB_ICONWARNING);
            focus(this, IDC_PRM_VALUE);
            return;
        }
        m_value = COleVariant(d);
    }
    CHCDialog::OnOK();
}

BOOL CPrmCurrency::OnInitDialog()
{
    CPrmEditor::OnInitDialog();
    SetDlgItemText(IDC_PRM_VALUE,
                   m_value.vt == VT_CY ? CCrcPattern::FormatForEditor(COleCurrency(m_value.cyVal)) : QString());
    return TRUE;
}

void CPrmCurrency::OnOK()
{
    const QString text = GetDlgItemText(IDC_PRM_VALUE).trimmed();
    // Text of blanks alone was trimmed to nothing and counts as no value.
    if (text.isEmpty()) {
        m_value = COleVariant::Null();
    } else {
        const COleCurrency amount = CCrcPattern::ParseCurrency(text);
        // An amount that could not be parsed keeps the dialog open with the old m_value.
        if (amount.GetStatus() != COleCurrency::valid) {
            AfxMessageBox(AFX_IDP_PARSE_CURRENCY, MB_OK | MB_ICONWARNING);
            focus(this, IDC_PRM_VALUE);
            return;
        }
        m_value = COleVariant(amount);
    }
    CHCDialog::OnOK();
}

CPrmDate::CPrmDate(const PARAM_INFO& info) : CPrmEditor(IDD_PRM_DATE, info), m_date(std::make_unique<CDateCombo>()) {}
CPrmDate::~CPrmDate() = default;

BOOL CPrmDate::OnInitDialog()
{
    CPrmEditor::OnInitDialog();
    m_date->SubclassDlgItem(IDC_PRM_DATE, this);
    COleDateTime date;
    // The null status stands unless the value really is a date, so a parameter without a value
    // opens with no date.
    date.SetStatus(COleDateTime::null);
    if (m_value.vt == VT_DATE)
        date = COleDateTime(m_value.date);
    m_date->SetDate(date);
    return TRUE;
}

void CPrmDate::OnOK()
{
    // The combo's handling of a lost focus is run by hand before the date is read.
    m_date->KillFocusDate();
    const COleDateTime d = m_date->GetDate();
    // A date that is not valid is stored as null, without a message.
    m_value = d.GetStatus() == COleDateTime::valid ? COleVariant(d) : COleVariant::Null();
    CHCDialog::OnOK();
}

BOOL CPrmString::OnInitDialog()
{
    CPrmEditor::OnInitDialog();
    if (QLineEdit* e = lineEdit(this, IDC_PRM_VALUE))
        e->setMaxLength(256);
    SetDlgItemText(IDC_PRM_VALUE, m_value.vt == VT_BSTR ? BstrToQString(m_value.bstrVal) : QString());
    return TRUE;
}

void CPrmString::OnOK()
{
    m_value = COleVariant(GetDlgItemText(IDC_PRM_VALUE)); // an emptied text is an empty string, not none
    CHCDialog::OnOK();
}

BOOL CPrmBoolean::OnInitDialog()
{
    CPrmEditor::OnInitDialog();
    if (QComboBox* box = ComboOf(this, IDC_PRM_YES_NO)) {
        const QStringList captions = CValueListCtrl::BoolCaptions(m_info.Text.toQString());
        // BoolCaptions gives the caption for true first. Adding them in reverse makes the list
        // index equal the value: 0 is false, 1 is true.
        box->addItem(captions[1]); // false first
        box->addItem(captions[0]);
        // A parameter without a value opens with nothing selected.
        box->setCurrentIndex(m_value.vt == VT_BOOL ? (m_value.boolVal ? 1 : 0) : -1);
    }
    return TRUE;
}

void CPrmBoolean::OnOK()
{
    QComboBox* box = ComboOf(this, IDC_PRM_YES_NO);
    // Nothing selected is stored as false, so this editor does not yield null.
    m_value = COleVariant(bool(box && box->currentIndex() == 1));
    CHCDialog::OnOK();
}

// False means either that the dialog was cancelled or that the type has no editor; value is
// untouched in both cases.
bool RunParamEditor(const PARAM_INFO& info, COleVariant& value)
{
    std::unique_ptr<CPrmEditor> dlg;
    switch (info.Type) {
    case VT_I4: dlg = std::make_unique<CPrmLong>(info); break;
    case VT_R8: dlg = std::make_unique<CPrmDouble>(info); break;
    case VT_CY: dlg = std::make_unique<CPrmCurrency>(info); break;
    case VT_DATE: dlg = std::make_unique<CPrmDate>(info); break;
    case VT_BSTR: dlg = std::make_unique<CPrmString>(info); break;
    case VT_BOOL: dlg = std::make_unique<CPrmBoolean>(info); break;
    default: return false;
    }
    if (dlg->DoModal() != IDOK)
        return false;
    value = dlg->m_value;
    return true;
}

// ---- rename --------------------------------------------------------------------------------------

BOOL CPrmRename::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    SetWindowText(GetWindowText() + QStringLiteral(" [%1]").arg(m_id));
    SetDlgItemText(IDC_PRM_RENAME_OLD, m_name);
    if (QLineEdit* e = lineEdit(this, IDC_PRM_RENAME_NEW)) {
        e->setMaxLength(50);
        e->setText(m_name);
        e->selectAll();
    }
    return TRUE;
}

// Hands the new name back in m_name and writes nothing itself; an empty name keeps the dialog
// open.
void CPrmRename::OnOK()
{
    const QString name = GetDlgItemText(IDC_PRM_RENAME_NEW);
    if (name.isEmpty()) {
        AfxMessageBox(IDS_PARAM_NAME_EMPTY, MB_OK | MB_ICONWARNING);
        focus(this, IDC_PRM_RENAME_NEW);
        return;
    }
    m_name = name;
    CHCDialog::OnOK();
}

// ---- new parameter or fact -----------------------------------------------------------------------

const std::vector<long>& ValueRefKinds(bool norm)
{
    // The order is that of the captions in the kind list, so a position there is an index here.
    // Kind 18 stands at position 14, which kEnumEntry repeats.
    static const std::vector<long> withNorm{0, 1, 2, 3, 4, 5, 6, 7, 29, 30, 27, 28, 15, 20, 18, 46};
    // Made by dropping the last entry, so 46 has to stay last.
    static const std::vector<long> withoutNorm(withNorm.begin(), withNorm.end() - 1);
    return norm ? withNorm : withoutNorm;
}

namespace {
constexpr int kFirstKindButton = IDC_NEW_VALUE_INTEGER;
// Indexed by a button's distance from kFirstKindButton: distance 0 is VT_I4, distance 3 is
// VT_DATE. The six button ids must therefore be consecutive and in this order.
constexpr unsigned short kTypeOfButton[] = {VT_I4, VT_BSTR, VT_R8, VT_DATE, VT_CY, VT_BOOL};
// The position of kind 18 in ValueRefKinds; it has to move whenever that list is reordered.
constexpr int kEnumEntry = 14;
} // namespace

BEGIN_MESSAGE_MAP(CNewValueDialog, CHCDialog)
ON_COMMAND_RANGE(IDC_NEW_VALUE_INTEGER, IDC_NEW_VALUE_YES_NO, OnKind)
ON_CBN_SELCHANGE(IDC_NEW_VALUE_REF_KIND, OnRefKind)
END_MESSAGE_MAP()

CNewValueDialog::CNewValueDialog(UINT nIDTemplate, UINT nIDDefaultName, bool norm)
    : CHCDialog(nIDTemplate), m_nIDDefaultName(nIDDefaultName), m_norm(norm)
{}

// The offset of the checked type button, usable as an index into kTypeOfButton. With none checked
// it is 1, text, the same type that OnInitDialog selects.
int CNewValueDialog::kind() const
{
    for (int k = 0; k < 6; ++k)
        if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItemWidget(kFirstKindButton + k)); b && b->isChecked())
            return k;
    return 1;
}

BOOL CNewValueDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    if (QLineEdit* e = lineEdit(this, IDC_NEW_VALUE_NAME)) {
        e->setMaxLength(50);
        e->setText(AfxLoadString(m_nIDDefaultName));
        e->selectAll();
        // textChanged also reports changes made by code, so OK follows the field however it
        // becomes empty.
        QObject::connect(e, &QLineEdit::textChanged, e, [this](const QString& text) {
            if (CWnd* ok = GetDlgItem(IDOK))
                ok->EnableWindow(!text.isEmpty());
        });
    }
    if (QComboBox* kinds = ComboOf(this, IDC_NEW_VALUE_REF_KIND)) {
        const QStringList captions = AfxLoadString(IDS_KIND_CAPTIONS).split(QLatin1Char('|'));
        // Caption i belongs to kind i, so the resource string must keep the order of
        // ValueRefKinds. A missing caption gives an empty entry and does not shift the others.
        for (size_t i = 0; i < ValueRefKinds(m_norm).size(); ++i)
            kinds->addItem(captions.value(int(i)));
    }
    if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItemWidget(kFirstKindButton + 1)))
        b->setChecked(true);
    // Called by hand to bring the dependent controls in line with the button just checked.
    OnKind();
    return TRUE;
}

void CNewValueDialog::OnKind(UINT)
{
    const int k = kind();
    QComboBox* kinds = ComboOf(this, IDC_NEW_VALUE_REF_KIND);
    if (kinds) {
        // Only a whole number can be a reference. Other types leave the list without a selection,
        // and coming back to the number starts again at entry 0.
        kinds->setEnabled(k == 0);
        kinds->setCurrentIndex(k == 0 ? 0 : -1);
    }
    // The kind list has just been reset, so the enumeration entry cannot be the current one.
    ShowControl(this, IDC_NEW_VALUE_ENUM, false);
    const bool boolean = kTypeOfButton[k] == VT_BOOL;
    for (int id : {IDC_NEW_VALUE_YES, IDC_NEW_VALUE_NO, IDC_NEW_VALUE_CAPTIONS_LABEL})
        ShowControl(this, id, boolean);
    // The defaults are filled in only when both fields are empty, so captions already typed
    // survive a change of type and back.
    if (boolean && GetDlgItemText(IDC_NEW_VALUE_YES).isEmpty() && GetDlgItemText(IDC_NEW_VALUE_NO).isEmpty()) {
        const QStringList captions = CValueListCtrl::BoolCaptions(QString());
        SetDlgItemText(IDC_NEW_VALUE_YES, captions[0]);
        SetDlgItemText(IDC_NEW_VALUE_NO, captions[1]);
    }
}

void CNewValueDialog::OnRefKind()
{
    QComboBox* kinds = ComboOf(this, IDC_NEW_VALUE_REF_KIND);
    const bool enumeration = kinds && kinds->currentIndex() == kEnumEntry;
    ShowControl(this, IDC_NEW_VALUE_ENUM, enumeration);
    QComboBox* enums = ComboOf(this, IDC_NEW_VALUE_ENUM);
    // Filled when first needed; later visits find entries and keep the user's choice.
    if (enumeration && enums && enums->count() == 0) {
        std::vector<LONG> ids;
        CollectEnumIds(ids);
        for (LONG id : ids)
            enums->addItem(GetEnumName(id), QVariant::fromValue<qint32>(id));
        enums->setCurrentIndex(enums->count() ? 0 : -1);
    }
}

void CNewValueDialog::OnOK()
{
    const QString name = GetDlgItemText(IDC_NEW_VALUE_NAME);
    if (name.isEmpty()) {
        AfxMessageBox(IDS_PARAM_NAME_EMPTY, MB_OK | MB_ICONWARNING);
        focus(this, IDC_NEW_VALUE_NAME);
        return;
    }
    const int k = kind();
    m_type = kTypeOfButton[k];
    // OnOK can run again after a refused check or a failed Create, so results of the earlier
    // attempt are cleared first.
    m_refKind = 0;
    m_root = 0;
    m_captions.clear();
    if (m_type == VT_BOOL) {
        const QString yes = GetDlgItemText(IDC_NEW_VALUE_YES), no = GetDlgItemText(IDC_NEW_VALUE_NO);
        // The captions are given as a pair or not at all.
        if (yes.isEmpty() != no.isEmpty()) {
            AfxMessageBox(IDS_BOTH_CAPTIONS, MB_OK | MB_ICONWARNING);
            focus(this, yes.isEmpty() ? IDC_NEW_VALUE_YES : IDC_NEW_VALUE_NO);
            return;
        }
        // The default pair is kept as nothing, so that it follows the language of the program.
        const QString text = yes + QLatin1Char('\n') + no;
        // Testing one caption is enough, since the check above made both empty or both filled.
        if (!yes.isEmpty() && text != AfxLoadString(IDS_DEFAULT_CAPTIONS))
            m_captions = text;
    }
    if (m_type == VT_I4) {
        QComboBox* kinds = ComboOf(this, IDC_NEW_VALUE_REF_KIND);
        // A list without a selection reports -1, which becomes entry 0, a plain number.
        const int entry = kinds ? std::max(0, kinds->currentIndex()) : 0;
        // The upper bound keeps at() from throwing if the list held more entries than there are
        // kinds.
        m_refKind = ValueRefKinds(m_norm).at(size_t(std::min<int>(entry, int(ValueRefKinds(m_norm).size()) - 1)));
        if (m_refKind == 18) {
            QComboBox* enums = ComboOf(this, IDC_NEW_VALUE_ENUM);
            if (!enums || enums->currentIndex() < 0) {
                AfxMessageBox(IDS_CHOOSE_ENUM, MB_OK | MB_ICONWARNING);
                return;
            }
            // m_root carries the id of the enumeration for kind 18 and stays 0 for the others.
            m_root = enums->currentData().toInt();
        }
    }
    m_name = name;
    // A failed Create leaves the dialog open with its input, so the user can try again.
    if (!Create())
        return;
    CHCDialog::OnOK();
}

bool CNewParamDialog::Create()
{
    // Starting from a blank record keeps a second attempt free of what the first one left. m_key
    // must be set before the dialog runs.
    m_info = DB_PARAM_INFO{};
    m_info.Kind = m_key.Type;
    m_info.Subtype = m_key.Extra;
    m_info.Name = m_name;
    m_info.Text = m_captions;
    m_info.Type = m_type;
    m_info.RefKind = m_refKind;
    m_info.RefExtra = m_root;
    // Any result other than AddResultAdded counts as failure and keeps the dialog open.
    return DB_ParamAddName(m_info) == AddResultAdded;
}
