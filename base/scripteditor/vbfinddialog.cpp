/*
 * Runs the modeless Find and Replace dialog of the script editor, with at most one current at a
 * time. Open reuses or replaces the current dialog and fills its search field; each button then
 * stores the fields in the session state, calls the view with them and reports the outcome in the
 * message label. The state outlives the dialog, so the next opening starts with the last texts and
 * check boxes.
 */
#include "base/scripteditor/vbfinddialog.h"

#include "base/scripteditor/vbeditids.h"
#include "base/scripteditor/vbeditview.h"
#include "platform/core/context.h"
#include "platform/ui/resources.h"
#include "platform/ui/wintypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// What the dialog keeps between its openings, for the whole process.
struct FindState {
    QString find;
    QString replace;
    bool matchCase = false;
    bool wholeWord = false;
    bool down = true;
};

// What the user searched for last and the open dialog, kept in the context for the session.
struct FindSession {
    FindState state;
    // The dialog deletes itself on close, and QPointer then turns null on its own, so no dangling
    // pointer stays in the session.
    QPointer<CVBFindDialog> dialog;
};

FindState& state()
{
    return zemState<FindSession>().state;
}

QPointer<CVBFindDialog>& current()
{
    return zemState<FindSession>().dialog;
}

} // namespace

CVBFindDialog* CVBFindDialog::Current()
{
    return current();
}

CVBFindDialog* CVBFindDialog::Open(CVBEditView* view, bool replace)
{
    QPointer<CVBFindDialog>& dialog = current();
    // A dialog is built for one view and one mode, so asking for Replace while Find is open closes
    // the old one and builds another.
    if (dialog && (dialog->m_replaceMode != replace || dialog->m_view != view)) {
        dialog->close();
        // Closing only schedules the deletion, so the pointer is still set here; without this
        // reset the code below would show the dialog that is about to be deleted.
        dialog = nullptr;
    }
    const QString selected = view->textCursor().selectedText();
    // Qt marks line breaks in selected text with the paragraph separator. A selection within one
    // line becomes the search text; one across lines, or none, leaves the last search text in
    // place.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        state().find = selected;
    if (!dialog)
        dialog = new CVBFindDialog(view, replace);
    dialog->m_find->setText(state().find);
    dialog->m_find->selectAll();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

CVBFindDialog::CVBFindDialog(CVBEditView* view, bool replace)
    : QDialog(view->window()), m_view(view), m_replaceMode(replace), m_find(new QLineEdit(this)),
      m_replace(new QLineEdit(this)), m_case(new QCheckBox(AfxLoadString(IDS_VBFIND_CASE), this)),
      m_word(new QCheckBox(AfxLoadString(IDS_VBFIND_WORD), this)),
      m_up(new QRadioButton(AfxLoadString(IDS_VBFIND_UP), this)),
      m_down(new QRadioButton(AfxLoadString(IDS_VBFIND_DOWN), this)), m_message(new QLabel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(replace ? AfxLoadString(IDS_VBFIND_REPLACE_TITLE) : AfxLoadString(IDS_VBFIND_FIND_TITLE));
    setModal(false);
    const FindState& s = state();
    // Filled in the Find dialog too, where the field is hidden: Remember reads it back on every
    // search, and an empty field would wipe the stored replacement.
    m_replace->setText(s.replace);
    m_case->setChecked(s.matchCase);
    m_word->setChecked(s.wholeWord);
    // Every opening searches down; the user may turn it up, in the Replace dialog too.
    m_down->setChecked(true);

    auto* fields = new QFormLayout;
    fields->addRow(AfxLoadString(IDS_VBFIND_WHAT), m_find);
    if (replace)
        fields->addRow(AfxLoadString(IDS_VBFIND_WITH), m_replace);
    else
        m_replace->hide();
    auto* direction = new QGroupBox(AfxLoadString(IDS_VBFIND_DIRECTION), this);
    auto* dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(m_up);
    dirLayout->addWidget(m_down);

    auto* buttons = new QVBoxLayout;
    auto* next = new QPushButton(AfxLoadString(IDS_VBFIND_NEXT), this);
    next->setDefault(true);
    connect(next, &QPushButton::clicked, this, &CVBFindDialog::FindNext);
    buttons->addWidget(next);
    if (replace) {
        auto* one = new QPushButton(AfxLoadString(IDS_VBFIND_REPLACE), this);
        auto* all = new QPushButton(AfxLoadString(IDS_VBFIND_REPLACE_ALL), this);
        connect(one, &QPushButton::clicked, this, &CVBFindDialog::Replace);
        connect(all, &QPushButton::clicked, this, &CVBFindDialog::ReplaceAll);
        buttons->addWidget(one);
        buttons->addWidget(all);
    }
    auto* cancel = new QPushButton(AfxLoadString(IDS_BTN_CANCEL), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    buttons->addWidget(cancel);
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(m_case);
    left->addWidget(m_word);
    left->addWidget(direction);
    left->addWidget(m_message);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    connect(m_find, &QLineEdit::textChanged, this, [next](const QString& t) { next->setEnabled(!t.isEmpty()); });
    // The search field is still empty at this point, so the button starts disabled; the text that
    // Open sets afterwards enables it through the connection above.
    next->setEnabled(!m_find->text().isEmpty());
}

// Has to run before each action, as the actions and NotFound read the stored state and not the
// fields. It also clears the message left by the previous action.
void CVBFindDialog::Remember()
{
    FindState& s = state();
    s.find = m_find->text();
    s.replace = m_replace->text();
    s.matchCase = m_case->isChecked();
    s.wholeWord = m_word->isChecked();
    s.down = m_down->isChecked();
    m_message->clear();
}

void CVBFindDialog::NotFound()
{
    m_message->setText(AfxLoadString(IDS_VBFIND_NOT_FOUND).arg(state().find));
    QApplication::beep();
}

QString CVBFindDialog::Message() const
{
    return m_message->text();
}

void CVBFindDialog::FindNext()
{
    Remember();
    const FindState& s = state();
    if (m_view && !m_view->FindNext(s.find, s.down, s.matchCase, s.wholeWord))
        NotFound();
}

// When the selection is not the search text, this only selects the next match; a further press
// then replaces it and moves on.
void CVBFindDialog::Replace()
{
    Remember();
    const FindState& s = state();
    if (m_view && !m_view->ReplaceNext(s.find, s.replace, s.matchCase, s.wholeWord))
        NotFound();
}

void CVBFindDialog::ReplaceAll()
{
    Remember();
    const FindState& s = state();
    if (!m_view)
        return;
    // The view is tested before this line because every override cursor needs its restore;
    // returning in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int count = m_view->ReplaceAll(s.find, s.replace, s.matchCase, s.wholeWord);
    QApplication::restoreOverrideCursor();
    if (count == 0)
        NotFound();
    else
        m_message->setText(AfxLoadString(IDS_VBFIND_REPLACED).arg(count));
}
