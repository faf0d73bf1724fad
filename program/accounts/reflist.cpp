/*
 * Keeps list rows together with the ids and images they stand for, and builds the list dialogs on
 * them. Both values sit in item data of column 0, so a row can be read back, swapped or found
 * without a table beside it. Code that moves the selection goes through Select. Keys pressed on a
 * list become posted WM_COMMAND messages, so they reach the dialog as its button commands do, and
 * CRefListDialog passes selection changes on to UpdateControls.
 */
#include "program/accounts/reflist.h"

#include "base/ui/appdata.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <vector>

namespace reflist {

namespace {

// Watches a widget and posts the command paired with a key press to the dialog. Keys not in the
// table go on to the widget, so arrows and typing to find keep working there.
class KeyCommands : public QObject {
public:
    KeyCommands(CWnd* dialog, std::initializer_list<std::pair<int, UINT>> keys) : m_dialog(dialog), m_keys(keys) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Alt, Ctrl and Shift count. The keypad flag is dropped, so the keypad's Delete
        // matches Qt::Key_Delete, while Shift+F2 does not match a plain F2 entry.
        const int pressed =
            key->key() | (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)).toInt();
        for (const auto& [combination, command] : m_keys)
            if (combination == pressed) {
                // Posted rather than sent, so the command runs after the key event is finished and
                // may delete the row or open a dialog.
                m_dialog->PostMessage(WM_COMMAND, command);
                // Returning true keeps the widget from acting on the same key as well.
                return true;
            }
        return false;
    }

private:
    CWnd* m_dialog;
    std::vector<std::pair<int, UINT>> m_keys;
};
constexpr int kIdRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
} // namespace

QTreeWidget* Setup(const CWnd* dialog, int id, UINT captions)
{
    auto* list = qobject_cast<QTreeWidget*>(dialog->GetDlgItemWidget(id));
    if (!list)
        return nullptr;
    // The number of parts sets the number of columns: "Code|Name|Rate" gives three.
    const QStringList names = AfxLoadString(captions).split(QLatin1Char('|'));
    list->setColumnCount(int(names.size()));
    list->setHeaderLabels(names);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setFont(extGetAppData()->GetUIFont());
    return list;
}

void SetImage(QTreeWidgetItem* item, int image)
{
    // The index is kept beside the icon because a QIcon cannot be turned back into one; Image and
    // SwapRows read it here. A negative index clears the icon.
    item->setData(0, kImageRole, image);
    item->setIcon(0, image < 0 ? QIcon() : extGetAppData()->GetSys16ImageList().ExtractIcon(image));
}

QTreeWidgetItem* Append(QTreeWidget* list, const QStringList& texts, long id, int image)
{
    auto* item = new QTreeWidgetItem(list, texts);
    // QVariant takes no plain long, so the id is stored as qlonglong and Id casts it back.
    item->setData(0, kIdRole, qlonglong(id));
    SetImage(item, image);
    return item;
}

int Image(const QTreeWidgetItem* item)
{
    // Unlike Id, this needs an item that is not null. A row whose image was never set reads as 0,
    // not as -1.
    return item->data(0, kImageRole).toInt();
}

long Id(const QTreeWidgetItem* item)
{
    // A null item gives 0, which SelectedId also returns when no row is selected, so 0 cannot
    // serve as the id of a real row.
    return item ? long(item->data(0, kIdRole).toLongLong()) : 0;
}

int SelectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> items = list->selectedItems();
    return items.size() == 1 ? list->indexOfTopLevelItem(items.first()) : -1;
}

long SelectedId(const QTreeWidget* list)
{
    const int row = SelectedRow(list);
    return row < 0 ? 0 : Id(list->topLevelItem(row));
}

void Select(QTreeWidget* list, int row)
{
    // Cleared before the range check, so that a row of -1 leaves nothing selected; RemoveRow
    // relies on this when the list becomes empty.
    list->clearSelection();
    if (row < 0 || row >= list->topLevelItemCount())
        return;
    QTreeWidgetItem* item = list->topLevelItem(row);
    // Arrow keys go on from the current item while SelectedRow reads the selection, so both are
    // set.
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
}

int RowOfId(const QTreeWidget* list, long id)
{
    for (int k = 0; k < list->topLevelItemCount(); ++k)
        if (Id(list->topLevelItem(k)) == id)
            return k;
    return -1;
}

bool SelectId(QTreeWidget* list, long id)
{
    // An unknown id leaves the present selection alone, whereas Select with -1 would clear it.
    const int row = RowOfId(list, id);
    if (row >= 0)
        Select(list, row);
    return row >= 0;
}

void RemoveRow(QTreeWidget* list, int row)
{
    delete list->takeTopLevelItem(row);
    const int count = list->topLevelItemCount();
    // With three rows, removing row 0 selects the new row 0, and removing row 2 selects row 1.
    // Removing the only row gives -1, which clears the selection.
    Select(list, row < count ? row : count - 1);
}

// The items stay where they are and exchange contents, so a pointer to an item shows the other
// row's data afterwards. Both rows must exist. Data under other roles is not exchanged.
void SwapRows(QTreeWidget* list, int a, int b)
{
    const int selected = SelectedRow(list);
    QTreeWidgetItem* first = list->topLevelItem(a);
    QTreeWidgetItem* second = list->topLevelItem(b);
    for (int c = 0; c < list->columnCount(); ++c) {
        const QString text = first->text(c);
        first->setText(c, second->text(c));
        second->setText(c, text);
    }
    const QVariant id = first->data(0, kIdRole);
    first->setData(0, kIdRole, second->data(0, kIdRole));
    second->setData(0, kIdRole, id);
    // Read before SetImage overwrites the first item's index.
    const int image = first->data(0, kImageRole).toInt();
    SetImage(first, second->data(0, kImageRole).toInt());
    SetImage(second, image);
    if (selected == a || selected == b)
        Select(list, selected == a ? b : a);
}

void FitColumns(QTreeWidget* list)
{
    QHeaderView* header = list->header();
    header->setStretchLastSection(true);
    for (int c = 0; c + 1 < list->columnCount(); ++c)
        list->resizeColumnToContents(c);
}

void PostKeyCommands(QWidget* list, CWnd* dialog, std::initializer_list<std::pair<int, UINT>> keys)
{
    auto* filter = new KeyCommands(dialog, keys);
    // The list owns the filter, which therefore lasts exactly as long as the widget it watches.
    filter->setParent(list);
    AfxInstallEventFilter(list, filter);
}

void PostListKeys(QWidget* list, CWnd* dialog)
{
    PostKeyCommands(list, dialog,
                    {{Qt::Key_Insert, ID_LIST_ADD}, {Qt::Key_F2, ID_LIST_CHANGE}, {Qt::Key_Delete, ID_LIST_DELETE}});
}

} // namespace reflist

namespace {
// The control that takes the focus when the dialog opens: the first one in the tab order that
// takes focus by Tab and is neither hidden nor disabled.
QWidget* firstInTabOrder(QWidget* dialog)
{
    if (!dialog)
        return nullptr;
    // The focus chain is a ring, so the walk ends on coming back to the dialog. isVisibleTo also
    // answers correctly before the dialog is on screen, when isVisible would be false.
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(dialog) && dialog->isAncestorOf(w))
            return w;
    return nullptr;
}
} // namespace

BEGIN_MESSAGE_MAP(CRefListDialog, CHCDialog)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_REF_LIST, OnSelection)
END_MESSAGE_MAP()

QTreeWidget* CRefListDialog::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_REF_LIST));
}

BOOL CRefListDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    if (!m_bSelect) {
        ShowControls({IDOK}, false);
        EnableControls({IDOK}, false);
        if (CWnd* cancel = GetDlgItem(IDCANCEL))
            cancel->SetWindowText(AfxLoadString(IDS_CLOSE));
    }
    if (QTreeWidget* l = list()) {
        QObject::connect(l, &QTreeWidget::itemDoubleClicked, l, [this] { OnListDoubleClick(); });
        // The list's keys (Insert, F2, Delete, typing to find) work from the start: the focus
        // begins in the list unless a field to type into comes before it.
        QWidget* first = firstInTabOrder(m_hWnd);
        // Check boxes and radio buttons are QAbstractButtons too, so they also yield the focus to
        // the list.
        if (!first || qobject_cast<QAbstractButton*>(first))
            l->setFocus(Qt::OtherFocusReason);
    }
    return TRUE;
}

void CRefListDialog::EnableControls(std::initializer_list<int> ids, bool on)
{
    // Ids without a control are skipped, so dialogs with different sets of buttons can share a
    // call.
    for (int id : ids)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
}

void CRefListDialog::ShowControls(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        if (QWidget* w = GetDlgItemWidget(id))
            w->setVisible(on);
}

void CRefListDialog::ChangedToClose()
{
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->SetWindowText(AfxLoadString(IDS_CLOSE));
}
