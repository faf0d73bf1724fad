/*
 * Runs a small search window that stays on top and hands each request, a text or a sum with a
 * direction, to its owner's handler. Open creates the bar or raises the existing one, OnFind
 * builds the request and calls the handler, and OnCancel frees the holder and queues the window's
 * deletion. Past searches and the last choices live in state shared through the context, so the
 * next bar starts from them.
 */
#include "program/workview/findbar.h"

#include "base/foundation/patterns.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace {

constexpr int kHistory = 10;

// What the user searched for in the context's run, newest first, and the last choices of the
// bars, preset in the next one.
struct FindHistory {
    QStringList texts, amounts;
    bool upward = false;
    bool bySum = false;
};

bool checked(const CWnd* dlg, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(dlg->GetDlgItemWidget(id));
    return button && button->isChecked();
}

void check(const CWnd* dlg, int id)
{
    if (auto* button = qobject_cast<QAbstractButton*>(dlg->GetDlgItemWidget(id)))
        button->setChecked(true);
}

} // namespace

BEGIN_MESSAGE_MAP(CFindFlatDialog, CHCDialog)
ON_BN_CLICKED(IDC_FIND_NEXT, OnFind)
ON_BN_CLICKED(IDC_FIND_BY_TEXT, OnKindChanged)
ON_BN_CLICKED(IDC_FIND_BY_SUM, OnKindChanged)
ON_COMMAND(ID_FIND_UPDATE, OnUpdateFind)
END_MESSAGE_MAP()

CFindFlatDialog::CFindFlatDialog(Handler onFind, bool allowSums, CFindFlatDialog** holder)
    : CHCDialog(IDD_FIND_BAR), m_onFind(std::move(onFind)), m_allowSums(allowSums), m_holder(holder)
{}

CFindFlatDialog::~CFindFlatDialog()
{
    // A holder that already points at a newer bar is left alone.
    if (m_holder && *m_holder == this)
        *m_holder = nullptr;
}

QStringList& CFindFlatDialog::History(bool sums)
{
    FindHistory& history = zemState<FindHistory>();
    return sums ? history.amounts : history.texts;
}

// The bar keeps the holder's address, so that variable must outlive the bar or Close must be
// called first. While a bar is open, a new onFind or allowSums is ignored: it keeps those it was
// created with.
void CFindFlatDialog::Open(CFindFlatDialog*& holder, QWidget* owner, bool allowSums, Handler onFind)
{
    if (!holder) {
        holder = new CFindFlatDialog(std::move(onFind), allowSums, &holder);
        if (!holder->Create(IDD_FIND_BAR, nullptr)) {
            // The destructor sets holder back to null, so a later Open tries again.
            delete holder;
            return;
        }
        holder->DeleteWithWidget(); // the bar's window owns it from here on
        QWidget* bar = holder->widget();
        bar->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
        // With an owner 1000 wide and a bar 300 wide the left edge lands at 1000 - 300 - 20 = 680,
        // leaving 20 pixels on the right.
        if (owner)
            bar->move(owner->mapToGlobal(QPoint(owner->width() - bar->width() - 20, 40)));
    }
    QWidget* bar = holder->widget();
    bar->show();
    bar->raise();
    bar->activateWindow();
    holder->combo()->setFocus();
}

void CFindFlatDialog::Close(CFindFlatDialog*& holder)
{
    if (holder)
        holder->OnCancel();
}

QComboBox* CFindFlatDialog::combo() const
{
    return qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_FIND_TEXT));
}

bool CFindFlatDialog::BySum() const
{
    return m_allowSums && checked(this, IDC_FIND_BY_SUM);
}

BOOL CFindFlatDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    // An owner without sums always gets text searches.
    FindHistory& last = zemState<FindHistory>();
    if (!m_allowSums) {
        last.bySum = false;
        for (int id : {int(IDC_FIND_BY_TEXT), int(IDC_FIND_BY_SUM), int(IDC_FIND_KIND_LABEL)})
            if (CWnd* control = GetDlgItem(id)) {
                control->ShowWindow(0);
                control->EnableWindow(FALSE);
            }
    }
    // The buttons are set before fillCombo, which asks BySum whether to load texts or amounts.
    check(this, last.upward ? IDC_FIND_UP : IDC_FIND_DOWN);
    check(this, last.bySum ? IDC_FIND_BY_SUM : IDC_FIND_BY_TEXT);
    fillCombo();
    QComboBox* text = combo();
    text->setEditable(true);
    text->setInsertPolicy(QComboBox::NoInsert);
    const auto update = [this] { PostMessage(WM_COMMAND, ID_FIND_UPDATE); };
    QObject::connect(text, &QComboBox::editTextChanged, text, update);
    QObject::connect(text, &QComboBox::currentIndexChanged, text, update);
    update();
    return TRUE;
}

void CFindFlatDialog::fillCombo()
{
    QComboBox* text = combo();
    text->clear();
    text->addItems(History(BySum()));
    // Filling an empty combo selects its first entry, so the selection is taken back to start
    // blank.
    text->setCurrentIndex(-1);
    text->setEditText(QString());
}

void CFindFlatDialog::OnUpdateFind()
{
    if (CWnd* find = GetDlgItem(IDC_FIND_NEXT))
        find->EnableWindow(!combo()->currentText().isEmpty());
}

void CFindFlatDialog::OnKindChanged()
{
    zemState<FindHistory>().bySum = BySum();
    fillCombo();
    PostMessage(WM_COMMAND, ID_FIND_UPDATE);
}

void CFindFlatDialog::remember(const QString& text)
{
    QStringList& history = History(BySum());
    // New entries are appended, so the oldest stand first and are dropped first.
    while (history.size() > kHistory)
        history.removeFirst();
    // A repeated text keeps its old place instead of moving to the end.
    if (history.contains(text))
        return;
    history.append(text);
    combo()->addItem(text);
}

void CFindFlatDialog::OnFind()
{
    FindHistory& last = zemState<FindHistory>();
    last.upward = checked(this, IDC_FIND_UP);
    last.bySum = BySum();
    const QString text = combo()->currentText();
    if (text.isEmpty())
        return;
    FIND_BAR_PARAMS request;
    request.text = text;
    request.upward = last.upward;
    if (last.bySum) {
        request.bySum = 1;
        request.sum = CCrcPattern::ParseCurrency(text);
        // Zero is refused like unreadable input, and the early return keeps both from the handler
        // and the history.
        if (request.sum.GetStatus() != COleCurrency::valid || request.sum.m_cur.int64 == 0) {
            AfxMessageBox(IDS_ENTER_SUM, MB_OK | MB_ICONWARNING);
            if (QLineEdit* edit = combo()->lineEdit())
                edit->selectAll();
            combo()->setFocus();
            return;
        }
    }
    if (m_onFind)
        m_onFind(request);
    remember(text);
}

void CFindFlatDialog::OnCancel()
{
    // Cleared now and not by the queued deletion, so an Open in between makes a new bar. Dropping
    // m_holder keeps the late destructor away from a variable that may be gone by then.
    if (m_holder && *m_holder == this)
        *m_holder = nullptr;
    m_holder = nullptr;
    // The window goes once the event that closed it is over, and the object with it.
    if (QWidget* bar = widget()) {
        bar->hide();
        QMetaObject::invokeMethod(
            bar, [bar] { delete bar; }, Qt::QueuedConnection);
    }
}
