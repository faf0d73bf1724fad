/*
 * Edits the dated values of one fact of an element, and creates new facts. CFactHistoryDialog
 * reads the history into m_items and shows one row per entry; adding and changing open
 * CFactValueDialog, whose date and value go through write() to the database, after which the list
 * is read again. A FactShape travels through all of this: its type and reference kind decide how a
 * value is shown, which control edits it and how the input is converted back. Rows and m_items
 * share the same order, so a row's index also finds its entry.
 */
#include "program/items/factdialogs.h"

#include "base/controls/datecombo.h"
#include "base/controls/editdots.h"
#include "base/foundation/datetext.h"
#include "base/foundation/numbers.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/items/elementfacts.h"
#include "program/items/changerights.h"
#include "program/items/elementparams.h"
#include "program/items/valuelist.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include <cmath>

namespace factdialogs {

// An OLE date counts days, with the time of day as the fraction, so cutting the fraction gives
// midnight: 45000.75, six in the evening, becomes 45000.0.
COleDateTime today()
{
    return COleDateTime(std::trunc(DATE(COleDateTime::GetCurrentTime())));
}

} // namespace factdialogs

// Turns a value into the text shown in the history. A null or empty value gets a text of its own,
// while one whose type differs from the shape's gives an empty string.
QString FactValueText(const COleVariant& value, const FactShape& shape)
{
    if (value.vt == VT_NULL || value.vt == VT_EMPTY)
        return AfxLoadString(IDS_NO_VALUE);
    // The switch below picks the variant's member by the shape's type, so the value must really be
    // of that type.
    if (value.vt != shape.type)
        return QString();
    switch (shape.type) {
    case VT_I4:
        return shape.refKind ? ReferenceFieldText(shape.refKind, value.lVal, shape.root) : QString::number(value.lVal);
    // Fifteen significant digits hide the rounding of binary fractions: 0.1 + 0.2 shows as 0.3,
    // not 0.30000000000000004.
    case VT_R8: return QString::asprintf("%.15g", value.dblVal);
    case VT_CY: return value.ToString(1033);
    case VT_BOOL: {
        // The first caption stands for true, the second for false. OnInitDialog fills its choice
        // box in the same order.
        const QStringList captions = CValueListCtrl::BoolCaptions(shape.captions);
        return value.boolVal ? captions[0] : captions[1];
    }
    default: return ValueTextOf(value, short(shape.type), shape.refKind, shape.root);
    }
}

// ---- one dated value -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFactValueDialog, CHCDialog)
ON_CONTROL(EN_DOTS_TAKE, IDC_FACT_VALUE_REF, OnTakeReference)
ON_CONTROL(EN_DOTS_CLEAR, IDC_FACT_VALUE_REF, OnTakeReference)
ON_CONTROL(EN_DOTS_BUTTON, IDC_FACT_VALUE_REF, OnDots)
END_MESSAGE_MAP()

CFactValueDialog::CFactValueDialog(const FactShape& shape, bool existing)
    : CHCDialog(IDD_FACT_VALUE), m_date(factdialogs::today()), m_shape(shape), m_existing(existing),
      m_dateCombo(std::make_unique<CDateCombo>()), m_valueDate(std::make_unique<CDateCombo>()),
      m_ref(std::make_unique<CEditWithDots>())
{}

CFactValueDialog::~CFactValueDialog() = default;

// Called when the user changes the value. Until then OK stays disabled, so a value that was only
// looked at is not written again.
void CFactValueDialog::enableOk()
{
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(TRUE);
}

BOOL CFactValueDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(FALSE);
    m_dateCombo->SubclassDlgItem(IDC_FACT_VALUE_DATE, this);
    m_dateCombo->SetDate(m_date);
    // The date identifies the value within the history, so it is fixed for an existing value; with
    // another date, the update would address a different day.
    m_dateCombo->EnableWindow(!m_existing);
    const unsigned short type = m_shape.type;
    const long refKind = m_shape.refKind;
    // Kind 18 is edited as a choice from an enumeration's values, with the shape's root naming the
    // enumeration. The other nonzero kinds use the reference field.
    const bool enumeration = refKind == 18, reference = refKind != 0 && !enumeration;
    // The shape decides which control is visible. Kind 0 with VT_R8 shows the text field, kind 0
    // with VT_DATE the date, kind 18 with VT_I4 the choice box, and kind 7 with VT_I4 the
    // reference field.
    ShowControl(this, IDC_FACT_VALUE_TEXT, refKind == 0 && type != VT_DATE && type != VT_BOOL);
    ShowControl(this, IDC_FACT_VALUE_AS_DATE, type == VT_DATE);
    ShowControl(this, IDC_FACT_VALUE_CHOICE, enumeration || type == VT_BOOL);
    ShowControl(this, IDC_FACT_VALUE_REF, reference);
    QComboBox* box = ComboOf(this, IDC_FACT_VALUE_CHOICE);
    if (enumeration && box) {
        SetDlgItemText(IDC_BOLD_CAPTION, AfxLoadString(IDS_FACT_ENUM_CAPTION));
        FillEnumValues(box, m_shape.root, m_value.vt == VT_I4 ? m_value.lVal : 0);
    } else if (reference) {
        SetDlgItemText(IDC_BOLD_CAPTION, AfxLoadString(IDS_FACT_REF_CAPTION));
        m_ref->SubclassDlgItem(IDC_FACT_VALUE_REF, this);
        if (!CanSelectReference(refKind))
            m_ref->DisableDot(); // without a selector for the kind the name is typed
        // An id of 0 stands for no reference chosen yet.
        m_refId = m_value.vt == VT_I4 ? m_value.lVal : 0;
        SetDlgItemText(IDC_FACT_VALUE_REF, ReferenceFieldText(refKind, m_refId, m_shape.root));
    } else if (type == VT_DATE) {
        m_valueDate->SubclassDlgItem(IDC_FACT_VALUE_AS_DATE, this);
        m_valueDate->SetDate(m_existing && m_value.vt == VT_DATE ? COleDateTime(m_value.date) : factdialogs::today());
        // Connected only after SetDate, because currentTextChanged also fires for changes made by
        // code and would enable OK before the user did anything.
        if (QComboBox* c = m_valueDate->combo())
            QObject::connect(c, &QComboBox::currentTextChanged, c, [this] { enableOk(); });
    } else if (type == VT_BOOL && box) {
        const QStringList captions = CValueListCtrl::BoolCaptions(m_shape.captions);
        box->addItem(captions[0]); // true first
        box->addItem(captions[1]);
        // Null leaves the box without a selection, and OnOK turns that back into null. Otherwise
        // true selects index 0 and false index 1.
        int index = -1;
        if (m_value.vt != VT_NULL) {
            COleVariant v(m_value);
            v.ChangeType(VT_BOOL);
            index = v.boolVal ? 0 : 1;
        }
        box->setCurrentIndex(index);
    } else {
        QString text;
        // Goes by the value's own type, so a null value leaves the field empty.
        switch (m_value.vt) {
        case VT_I4: text = QString::number(m_value.lVal); break;
        case VT_R8: text = QString::asprintf("%.15g", m_value.dblVal); break;
        case VT_CY: text = m_value.ToString(1033); break;
        case VT_BSTR: text = BstrToQString(m_value.bstrVal); break;
        default: break;
        }
        SetDlgItemText(IDC_FACT_VALUE_TEXT, text);
    }
    // textEdited fires for the user's typing but not for text set by code, and activated, used for
    // the choice box below, only for the user's choice. Filling the controls above therefore
    // leaves OK disabled.
    if (auto* e = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_FACT_VALUE_TEXT)))
        QObject::connect(e, &QLineEdit::textEdited, e, [this] { enableOk(); });
    if (auto* e = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_FACT_VALUE_REF)))
        QObject::connect(e, &QLineEdit::textEdited, e, [this] { enableOk(); });
    if (box)
        QObject::connect(box, &QComboBox::activated, box, [this] { enableOk(); });
    return TRUE;
}

// Serves both the take and the clear notification of the field. The previous id goes in along with
// the text, and the result replaces it.
void CFactValueDialog::OnTakeReference()
{
    m_refId = TakeReferenceText(qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_FACT_VALUE_REF)), m_shape.refKind,
                                m_shape.root, m_refId);
    enableOk();
}

void CFactValueDialog::OnDots()
{
    // SelectReference works on m_refId directly, so after a choice the field's text is built again
    // from the new id.
    if (!SelectReference(m_shape.refKind, m_refId))
        return;
    SetDlgItemText(IDC_FACT_VALUE_REF, ReferenceFieldText(m_shape.refKind, m_refId, m_shape.root));
    enableOk();
}

// Checks and converts the input by the shape. The members m_date and m_value change only at the
// end, so a refused input keeps the dialog open with both as they were.
void CFactValueDialog::OnOK()
{
    // Enter can confirm the dialog while the date field still has the focus, so KillFocusDate is
    // called here before GetDate. The value's own date gets the same step below.
    m_dateCombo->KillFocusDate();
    const COleDateTime date = m_dateCombo->GetDate();
    if (date.GetStatus() != COleDateTime::valid) {
        AfxMessageBox(IDS_FACT_DATE_NEEDED, MB_OK | MB_ICONWARNING);
        m_dateCombo->SetFocus();
        return;
    }
    const QString text = GetDlgItemText(IDC_FACT_VALUE_TEXT);
    QComboBox* box = ComboOf(this, IDC_FACT_VALUE_CHOICE);
    // Starts as the old value, which stays in force when an enumeration's box has no selection.
    COleVariant value = m_value;
    if (m_shape.refKind == 18) {
        if (box && box->currentIndex() >= 0)
            value = COleVariant(LONG(box->currentData().toInt()));
    } else if (m_shape.refKind != 0) {
        // Typed text may not have been taken yet when OK is pressed. isModified tells that the
        // user edited the line, and the text is then turned into an id before m_refId is used.
        if (auto* e = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_FACT_VALUE_REF)); e && e->isModified())
            OnTakeReference();
        value = COleVariant(LONG(m_refId));
    } else {
        switch (m_shape.type) {
        case VT_I4: value = COleVariant(extStringToLong(text)); break;
        case VT_R8: value = COleVariant(extStringToDouble(text)); break;
        case VT_CY: {
            // An amount that cannot be parsed is refused here, before any member changes.
            const COleCurrency amount = CCrcPattern::ParseCurrency(text);
            if (amount.GetStatus() != COleCurrency::valid) {
                AfxMessageBox(IDS_BAD_FACT_VALUE, MB_OK | MB_ICONWARNING);
                return;
            }
            value = COleVariant(amount);
            break;
        }
        case VT_DATE:
            m_valueDate->KillFocusDate();
            value = COleVariant(m_valueDate->GetDate());
            break;
        case VT_BOOL:
            // Index 0 is true and index 1 false, as filled in OnInitDialog; no selection gives
            // null.
            value = !box || box->currentIndex() < 0 ? COleVariant::Null() : COleVariant(box->currentIndex() == 0);
            break;
        default:
            // Types without a case of their own are stored as text, and an empty text is refused.
            if (text.isEmpty()) {
                AfxMessageBox(IDS_BAD_FACT_VALUE, MB_OK | MB_ICONWARNING);
                if (QWidget* w = GetDlgItemWidget(IDC_FACT_VALUE_TEXT))
                    w->setFocus();
                return;
            }
            value = COleVariant(text);
            break;
        }
    }
    m_date = date;
    m_value = value;
    CHCDialog::OnOK();
}

// ---- the history ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFactHistoryDialog, CHCDialog)
ON_COMMAND(ID_LIST_ADD, OnNew)
ON_COMMAND(ID_LIST_CHANGE, OnChange)
ON_COMMAND(ID_LIST_DELETE, OnDelete)
END_MESSAGE_MAP()

CFactHistoryDialog::CFactHistoryDialog(const FullElementType& key, const FactShape& shape, bool readOnly,
                                       const QString& caption)
    : CHCDialog(IDD_FACT_HISTORY), m_key(key), m_shape(shape), m_bReadOnly(readOnly), m_caption(caption)
{}

CFactHistoryDialog::~CFactHistoryDialog() = default;

QTreeWidget* CFactHistoryDialog::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_FACT_HISTORY_LIST));
}

BOOL CFactHistoryDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, m_caption);
    QTreeWidget* l = list();
    if (l) {
        l->setFont(extGetAppData()->GetUIFont());
        l->setRootIsDecorated(false);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setIconSize(QSize(16, 16));
        // The column titles come as one string separated by bars: "A|B" gives two columns.
        l->setHeaderLabels(AfxLoadString(IDS_FACT_HISTORY_COLUMNS).split(QLatin1Char('|')));
        l->header()->setStretchLastSection(true);
        // The first column takes half the width but at least 80 pixels: 300 gives 150, while 120
        // gives 80 instead of 60. The last column fills the rest.
        l->setColumnWidth(0, std::max(80, l->viewport()->width() / 2));
        l->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        if (m_bReadOnly) {
            QPalette p = l->palette();
            // The grey background shows that the list is read-only.
            p.setColor(QPalette::Base, QColor(240, 240, 240));
            l->setPalette(p);
        }
        QObject::connect(l, &QTreeWidget::itemSelectionChanged, l, [this] { updateButtons(); });
        QObject::connect(l, &QTreeWidget::itemDoubleClicked, l, [this] {
            if (!m_bReadOnly)
                PostMessage(WM_COMMAND, ID_LIST_CHANGE, 0);
        });
    }
    Fill();
    return TRUE;
}

// Reads the whole history again and rebuilds the rows. The selection is lost on the way, so
// write() restores it with selectDate.
void CFactHistoryDialog::Fill()
{
    QTreeWidget* l = list();
    if (!l)
        return;
    l->clear();
    m_items.clear();
    struct Rows : DBC_FACT_HISTORY {
        CFactHistoryDialog* dlg;
        void OnRow(COleDateTime& date, COleVariant& value) override
        {
            if (value.vt == VT_BSTR) {
                const QString text = BstrToQString(value.bstrVal);
                // Text is cut at the first null character: "AB", a null and "C" become "AB". Text
                // without one is kept whole.
                value = COleVariant(text.left(text.indexOf(QChar(0)) >= 0 ? text.indexOf(QChar(0)) : text.size()));
            }
            dlg->m_items.push_back({value, date});
        }
    } rows;
    rows.dlg = this;
    rows.QueryHistory(m_key, m_shape.id, m_shape.type);
    // The image follows from the variant type: VT_I4 is 3 and gives 9, VT_R8 is 5 and gives 11.
    // VT_BOOL has image 62 instead.
    const QIcon icon = extGetAppData()->GetSys16ImageList().ExtractIcon(m_shape.type == VT_BOOL ? 62 : m_shape.type + 6);
    // Rows are added in the order of m_items. selectedIndex, selectDate and DeleteValue rely on
    // this, so the list must not be sorted separately.
    for (const CItem& item : m_items) {
        auto* row = new QTreeWidgetItem(l, QStringList{extFormatDateTime(item.date), FactValueText(item.value, m_shape)});
        row->setIcon(0, icon);
        row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    updateButtons();
}

// Gives -1 when nothing is selected or the list is absent; callers test for that before indexing
// m_items.
int CFactHistoryDialog::selectedIndex() const
{
    QTreeWidget* l = list();
    if (!l || l->selectedItems().isEmpty())
        return -1;
    return l->indexOfTopLevelItem(l->selectedItems().front());
}

void CFactHistoryDialog::updateButtons()
{
    // Adding needs only a writable history, while changing and deleting also need a selected row.
    const bool row = selectedIndex() >= 0;
    for (auto [id, on] : {std::pair{ID_LIST_ADD, !m_bReadOnly}, std::pair{ID_LIST_CHANGE, !m_bReadOnly && row},
                          std::pair{ID_LIST_DELETE, !m_bReadOnly && row}})
        if (CWnd* b = GetDlgItem(int(id)))
            b->EnableWindow(on);
}

void CFactHistoryDialog::selectDate(const COleDateTime& date)
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (SameFactDate(m_items[i].date, date)) {
            QTreeWidgetItem* row = list()->topLevelItem(int(i));
            list()->setCurrentItem(row);
            list()->scrollToItem(row);
        }
}

// Stores one dated value, as a change when update is set and as a new entry otherwise. The right
// to change is checked first; without it, or when the database refuses, the list and m_bChanged
// stay as they were.
bool CFactHistoryDialog::write(const COleDateTime& date, const COleVariant& value, bool update)
{
    if (!CanChangeValuesOf(m_key.Type, kDatabaseFacts))
        return false;
    FACT_INFO info;
    info.ID = m_shape.id;
    info.Type = m_shape.type;
    info.Date = date;
    info.Value = value;
    info.RefKind = m_shape.refKind;
    info.RefExtra = m_shape.root;
    if (!(update ? info.DB_UpdateValue(m_key) : info.DB_CreateValue(m_key)))
        return false;
    // Reading the list again shows what the database now holds, with a new value in its proper
    // place. The selection can be set only after that, as the old rows are gone.
    Fill();
    selectDate(date);
    // The change is already stored and cannot be cancelled any more, so the button now offers to
    // close.
    CancelToClose();
    m_bChanged = true;
    return true;
}

bool CFactHistoryDialog::NewValue()
{
    if (m_bReadOnly)
        return false;
    // The second argument marks a new value, so the dialog starts with today's date and lets the
    // user change it.
    CFactValueDialog dlg(m_shape, false);
    if (dlg.DoModal() != IDOK)
        return false;
    // A value for a day already in the history changes that day's value.
    const bool exists = std::any_of(m_items.begin(), m_items.end(),
                                    [&](const CItem& item) { return SameFactDate(item.date, dlg.m_date); });
    return write(dlg.m_date, dlg.m_value, exists);
}

bool CFactHistoryDialog::ChangeValue()
{
    const int index = selectedIndex();
    if (m_bReadOnly || index < 0)
        return false;
    CFactValueDialog dlg(m_shape, true);
    // The constructor set today's date, so the entry's own date and value have to be filled in
    // before DoModal shows them.
    dlg.m_date = m_items[size_t(index)].date;
    dlg.m_value = m_items[size_t(index)].value;
    if (dlg.DoModal() != IDOK)
        return false;
    // The dialog kept the date locked, so this updates the entry that was selected.
    return write(dlg.m_date, dlg.m_value, true);
}

bool CFactHistoryDialog::DeleteValue()
{
    const int index = selectedIndex();
    if (m_bReadOnly || index < 0 || !ConfirmDelete(IDS_DELETE_FACT_VALUE_ASK))
        return false;
    if (!CanChangeValuesOf(m_key.Type, kDatabaseFacts))
        return false;
    FACT_INFO info;
    info.ID = m_shape.id;
    info.Type = m_shape.type;
    // Type, fact id and date are enough to find the entry, so the value is not passed.
    info.Date = m_items[size_t(index)].date;
    if (!info.DB_DeleteValue(m_key))
        return false;
    // Removed only after the database has deleted the value. Row and entry go together at the same
    // index, which keeps the later rows matched to their entries without reading the history
    // again.
    delete list()->takeTopLevelItem(index);
    m_items.erase(m_items.begin() + index);
    CancelToClose();
    m_bChanged = true;
    updateButtons();
    return true;
}

// ---- new fact ------------------------------------------------------------------------------------

bool CFactNewDialog::Create()
{
    for (const CFact* f : m_facts.m_facts)
        if (f->m_name == m_name) {
            AfxMessageBox(AfxLoadString(IDS_FACT_EXISTS_UI).arg(m_name), MB_OK | MB_ICONWARNING);
            return false;
        }
    FACT_INFO info;
    info.Name = m_name;
    info.Type = m_type;
    info.RefKind = m_refKind;
    info.RefExtra = m_root;
    info.Text = m_captions;
    // Any result other than AddResultAdded counts as failure, and m_id is then left unset. On
    // success it takes the id of the new fact from info.
    if (info.DB_CreateName(m_facts.m_key.Type, m_facts.m_key.Extra) != AddResultAdded)
        return false;
    m_id = info.ID;
    return true;
}
