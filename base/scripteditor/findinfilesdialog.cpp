/*
 * Asks for a search text, two options and the kinds of items to search. The options and the
 * history live in the context's state and so carry over from one dialog to the next, while the
 * kinds and the text belong to the dialog object and are read by the caller. Each change of a box
 * or of the text ends in UpdateOk, and OnOK tests the same conditions again before it closes the
 * dialog.
 */
#include "base/scripteditor/findinfilesdialog.h"

#include "base/scripteditor/vbeditids.h"
#include "platform/core/context.h"
#include "platform/ui/resources.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>

namespace {

// What the dialog keeps while the program runs (not saved).
struct FindInFilesOptions {
    bool matchCase = false;
    bool wholeWord = false;
    QStringList history;
};

FindInFilesOptions& options()
{
    return zemState<FindInFilesOptions>();
}

constexpr int kHistorySize = 20;
// The boxes that the All box stands for; a new kind needs an entry here besides its member and its
// message map line.
constexpr int kKinds[] = {IDC_FIF_FORMS, IDC_FIF_DIALOGS, IDC_FIF_SHEETS, IDC_FIF_MODULES};

} // namespace

BEGIN_MESSAGE_MAP(CFindInFilesDialog, CHCDialog)
ON_BN_CLICKED(IDC_FIF_ALL, OnAll)
ON_BN_CLICKED(IDC_FIF_FORMS, OnKind)
ON_BN_CLICKED(IDC_FIF_DIALOGS, OnKind)
ON_BN_CLICKED(IDC_FIF_SHEETS, OnKind)
ON_BN_CLICKED(IDC_FIF_MODULES, OnKind)
END_MESSAGE_MAP()

bool CFindInFilesDialog::IsCase() const
{
    return options().matchCase;
}

bool CFindInFilesDialog::IsWholeWord() const
{
    return options().wholeWord;
}

QStringList CFindInFilesDialog::History()
{
    return options().history;
}

// The sentence is put together from loaded pieces, one for each chosen kind. A comma left at the
// very end becomes a full stop.
QString CFindInFilesDialog::GetDescription() const
{
    if (m_bForms && m_bDialogs && m_bSheets && m_bModules)
        return AfxLoadString(IDS_FIF_ALL_FILES);
    QString text = AfxLoadString(IDS_FIF_SEARCH_IN);
    if (m_bForms)
        text += AfxLoadString(IDS_FIF_IN_FORMS);
    if (m_bDialogs)
        text += AfxLoadString(IDS_FIF_IN_DIALOGS);
    if (m_bSheets)
        text += AfxLoadString(IDS_FIF_IN_SHEETS);
    if (m_bModules)
        text += AfxLoadString(IDS_FIF_IN_MODULES);
    if (text.endsWith(u','))
        text[text.size() - 1] = u'.';
    return text;
}

void CFindInFilesDialog::DoDataExchange(CDataExchange* pDX)
{
    // The exchange works on int variables, so the flags are copied out first. They are copied back
    // only when the dialog is being read; when it is being filled, the stored values stay
    // untouched.
    int matchCase = options().matchCase, wholeWord = options().wholeWord;
    int forms = m_bForms, dialogs = m_bDialogs, sheets = m_bSheets, modules = m_bModules;
    DDX_Check(pDX, IDC_FIF_CASE, matchCase);
    DDX_Check(pDX, IDC_FIF_WORD, wholeWord);
    DDX_Check(pDX, IDC_FIF_FORMS, forms);
    DDX_Check(pDX, IDC_FIF_DIALOGS, dialogs);
    DDX_Check(pDX, IDC_FIF_SHEETS, sheets);
    DDX_Check(pDX, IDC_FIF_MODULES, modules);
    if (pDX->m_bSaveAndValidate) {
        options().matchCase = matchCase;
        options().wholeWord = wholeWord;
        m_bForms = forms, m_bDialogs = dialogs, m_bSheets = sheets, m_bModules = modules;
    }
}

BOOL CFindInFilesDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    // The signal is connected after the list is filled, so filling it does not call UpdateOk;
    // OnAll does that once at the end.
    if (auto* text = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_FIF_TEXT))) {
        text->addItems(options().history);
        text->setCurrentIndex(text->count() > 0 ? 0 : -1);
        QObject::connect(text, &QComboBox::editTextChanged, [this] { UpdateOk(); });
    }
    if (auto* all = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_FIF_ALL)))
        all->setChecked(true);
    // Checking the box in code is not a click, so the handler is called directly to check the four
    // kinds.
    OnAll();
    return TRUE;
}

// Checking All checks the kinds, but unchecking it leaves them as they are.
void CFindInFilesDialog::OnAll()
{
    auto* all = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_FIF_ALL));
    if (all && all->isChecked())
        for (int id : kKinds)
            if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(id)))
                box->setChecked(true);
    UpdateOk();
}

// Works one way only: an unchecked kind clears All, while checking the last missing kind does not
// set it again.
void CFindInFilesDialog::OnKind()
{
    bool every = true;
    for (int id : kKinds)
        if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(id)); box && !box->isChecked())
            every = false;
    if (auto* all = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_FIF_ALL)); all && !every)
        all->setChecked(false);
    UpdateOk();
}

void CFindInFilesDialog::UpdateOk()
{
    bool kind = false;
    for (int id : kKinds)
        if (auto* box = qobject_cast<QAbstractButton*>(GetDlgItemWidget(id)); box && box->isChecked())
            kind = true;
    auto* text = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_FIF_TEXT));
    if (QWidget* ok = GetDlgItemWidget(IDOK))
        ok->setEnabled(kind && text && !text->currentText().isEmpty());
}

void CFindInFilesDialog::OnOK()
{
    // Reads the controls through DoDataExchange; the kind flags tested below are out of date
    // before this call.
    if (!UpdateData(TRUE))
        return;
    auto* combo = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_FIF_TEXT));
    const QString text = combo ? combo->currentText() : QString();
    if (text.isEmpty() || !(m_bForms || m_bDialogs || m_bSheets || m_bModules))
        return; // the dialog stays open
    QStringList& history = options().history;
    if (!history.contains(text))
        history.prepend(text);
    // Runs after the new text is put in front, so the 21st text pushes out the one at the end.
    while (history.size() > kHistorySize)
        history.removeLast();
    m_strText = text;
    EndDialog(IDOK);
}
