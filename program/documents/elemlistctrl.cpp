/*
 * Keeps a list in step with the element selected in the tree. A selection hint stores the view and
 * element, lets the subclass react in OnSelect and then reloads; a closed database or a coming
 * selection change empties the subclass's objects and the rows. Sorting and searching go by row
 * keys, which the subclass turns into comparisons and texts.
 */
#include "program/documents/elemlistctrl.h"

#include "base/ui/appdata.h"
#include "base/ui/controls.h"
#include "program/shell/node.h"
#include "program/workview/updatehint.h"

#include <QCollator>
#include <QPainter>
#include <QTreeView>

CElemListCtrl::CElemListCtrl(QWidget* parent, const Layout& layout, long noView) : CComListCtrl(parent), m_view(noView)
{
    Attach(this);
    SetupColumns(layout.columns, layout.widthsEntry, layout.orderEntry);
    QPalette palette = ReportView()->palette();
    palette.setColor(QPalette::Base, layout.background);
    ReportView()->setPalette(palette);
}

CElemListCtrl::~CElemListCtrl()
{
    SaveLayout();
    Detach();
}

long CElemListCtrl::Kind() const
{
    return ElementCommandToType(UINT(m_view));
}

void CElemListCtrl::OnViewNotify(long code, const CUpdateHint* hint)
{
    switch (code) {
    case HINT_SELECTION:
        if (!hint)
            return;
        // Set before OnSelect and Reload, so that Kind() already answers for the new view in both.
        m_view = hint->command;
        m_element = hint->value;
        OnSelect(*hint);
        Reload();
        break;
    case HINT_DATABASE_CLOSED:
    case HINT_SELECTION_CHANGING:
        ClearElems();
        Model()->SetRows({});
        break;
    default: break;
    }
}

void CElemListCtrl::SortItems()
{
    const int column = SortColumn();
    if (column < 0)
        return;
    const bool descending = SortDescending();
    const QCollator collator = ListCollator();
    // Rows with key 0 lead in both directions, as they are handled before the direction counts.
    // Descending tests the opposite sign, so equal rows give false either way, as a strict
    // ordering requires.
    Model()->SortRows([&](const CListModel::Row& x, const CListModel::Row& y) {
        // Rows without an object first, in their own order.
        if (!x.key || !y.key)
            return x.key == 0 && y.key != 0;
        const std::optional<int> r = CompareElems(x.key, y.key, column, collator);
        if (!r)
            return false;
        return descending ? *r > 0 : *r < 0;
    });
}

int CElemListCtrl::FindItemByText(int row, const QString& text)
{
    const std::vector<std::pair<int, QString>> fields = SearchedTexts(Model()->RowAt(row).key);
    const std::vector<int> widths = ColumnWidths();
    // Columns of width 0 are skipped, so a match is never in a column the user has hidden.
    for (const auto& [column, value] : fields)
        if (widths[size_t(column)] > 0 && value.contains(text, Qt::CaseSensitive))
            return row;
    return -1;
}

QIcon CElemListCtrl::WithSharedMark(const QIcon& icon)
{
    QPixmap picture = icon.pixmap(16, 16);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, extGetAppData()->GetTreeImageList().ExtractIcon(69).pixmap(16, 16));
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(picture);
}
