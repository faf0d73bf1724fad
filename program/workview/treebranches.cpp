#include "program/workview/treebranches.h"

#include "data/session/datasource.h"
#include "platform/oledb/provider.h"
#include "platform/core/profilestore.h"
#include "program/workview/comtreeview.h"
#include "program/workview/treekinds.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QTreeWidgetItem>

#include <functional>

namespace {

QString section()
{
    return QStringLiteral("TreeBranches");
}

// The book's entry for a kind: a digest of the book's link (which has no password), so that the
// profile never shows where the books lie and the entry is a plain key.
QString entryOf(long type)
{
    const int kind = TreeKindIndex(type);
    const CIDataSource* ds = extGetIDataSource();
    if (kind < 0 || !ds || !ds->IsOpen())
        return QString();
    // Pooled sessions keep the link apart; otherwise the open source has it.
    const QString link = !ds->InitString.isEmpty() ? ds->InitString
                         : ds->DataSource          ? ds->DataSource->GetInitializationString(false)
                                                   : QString();
    if (link.isEmpty())
        return QString();
    const QByteArray digest = QCryptographicHash::hash(link.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(16)) + QLatin1Char('-') + QString::number(kind);
}

} // namespace

void SaveOpenBranches(CComTreeView& tree, long type)
{
    const QString entry = entryOf(type);
    QTreeWidgetItem* root = tree.Root();
    if (entry.isEmpty() || !root)
        return;
    // Each opened element as the ids from the top down to it ("12/40/41"), parents before
    // children; a closed branch has no children, so nothing below it is written.
    QStringList paths;
    const std::function<void(QTreeWidgetItem*, const QString&)> walk = [&](QTreeWidgetItem* parent,
                                                                           const QString& prefix) {
        for (int k = 0; k < parent->childCount(); ++k) {
            QTreeWidgetItem* item = parent->child(k);
            const long id = tree.ItemId(item);
            if (!id || !item->isExpanded())
                continue;
            const QString path = prefix.isEmpty() ? QString::number(id) : prefix + QLatin1Char('/') + QString::number(id);
            paths << path;
            walk(item, path);
        }
    };
    walk(root, QString());
    GetUserProfile().WriteProfileString(section(), entry, paths.join(QLatin1Char(';')));
}

void RestoreOpenBranches(CComTreeView& tree, long type)
{
    const QString entry = entryOf(type);
    if (entry.isEmpty() || !tree.Root())
        return;
    const QString saved = GetUserProfile().GetProfileString(section(), entry);
    for (const QString& path : saved.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QTreeWidgetItem* item = tree.Root();
        for (const QString& piece : path.split(QLatin1Char('/'))) {
            bool ok = false;
            const long id = piece.toLong(&ok);
            // The root stands for the chart of a user who sees one.
            if (ok && item == tree.Root() && id == tree.DefaultPlan())
                continue;
            item = ok && id ? tree.FindChild(item, id) : nullptr;
            if (!item)
                break;
            item->setExpanded(true);
        }
    }
}
