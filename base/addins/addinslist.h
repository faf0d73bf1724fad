#pragma once
// The rows of the add-ins lists (the add-ins dialog and the about box): a display text
// "name|description" split at its first vertical bar into two columns.

#include <QIcon>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

QTreeWidgetItem* AddInRow(const QString& text, const QIcon& icon = QIcon());
// The description column fits its content when there are rows and is 70 pixels wide otherwise;
// the name column takes the rest of the list's width.
void FitAddInColumns(QTreeWidget* list);
