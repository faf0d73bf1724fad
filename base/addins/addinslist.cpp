/*
 * Builds two-column add-in rows from display texts and shares out the list's width between the
 * columns.
 */
#include "base/addins/addinslist.h"

#include <QHeaderView>
#include <QTreeWidget>

QTreeWidgetItem* AddInRow(const QString& text, const QIcon& icon)
{
    auto* row = new QTreeWidgetItem;
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    // "Name|a|b" gives "Name" and "a|b"; without a bar the whole text is the name.
    row->setText(0, bar < 0 ? text : text.left(bar));
    row->setText(1, bar < 0 ? QString() : text.mid(bar + 1));
    if (!icon.isNull())
        row->setIcon(0, icon);
    return row;
}

void FitAddInColumns(QTreeWidget* list)
{
    list->header()->setStretchLastSection(false);
    if (list->topLevelItemCount() > 0)
        list->resizeColumnToContents(1);
    else
        list->setColumnWidth(1, 70);
    list->setColumnWidth(0, std::max(0, list->viewport()->width() - list->columnWidth(1)));
}
