/*
 * Keeps a short list of project paths in the user's profile and mirrors it in a menu. Add and
 * Remove load the list, change it and write all slots back, so nothing is cached between calls.
 * UpdateMenu reads the same list and reuses the actions it made earlier, finding them by the
 * command id in their data.
 */
#include "program/templates/projectrecent.h"

#include "platform/core/profilestore.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {

const QString kSection = QStringLiteral("Project Recent File List");
constexpr int kShownLength = 30;

void save(const QStringList& entries)
{
    CProfileStore& p = GetUserProfile();
    // All slots are written: value() gives an empty string past the end, which blanks slots left
    // from a longer list, and Load skips those.
    for (int k = 1; k <= CProjectRecentFiles::kMax; ++k)
        p.WriteProfileString(kSection, QStringLiteral("File%1").arg(k), entries.value(k - 1));
}

} // namespace

QStringList CProjectRecentFiles::Load()
{
    QStringList entries;
    const CProfileStore& p = GetUserProfile();
    for (int k = 1; k <= kMax; ++k) {
        const QString path = p.GetProfileString(kSection, QStringLiteral("File%1").arg(k));
        if (!path.isEmpty())
            entries << path;
    }
    return entries;
}

void CProjectRecentFiles::Add(const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList entries = Load();
    // The path was made absolute first, so a relative and a full spelling of one file leave a
    // single entry.
    entries.removeAll(full);
    entries.prepend(full);
    while (entries.size() > kMax)
        entries.removeLast();
    save(entries);
}

void CProjectRecentFiles::Remove(const QString& path)
{
    QStringList entries = Load();
    // The match is exact, so the path must be given as Load returns it.
    entries.removeAll(path);
    save(entries);
}

QString CProjectRecentFiles::MenuText(int k, const QString& path)
{
    // A long path keeps its end, where the file's name is.
    QString shown = path.size() <= kShownLength ? path : QStringLiteral("...") + path.right(kShownLength - 3);
    // Doubling keeps an ampersand in the path from marking a shortcut key. It follows the cut, so
    // a pair is never split.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    // Entry 0 gets "&1 ", entry 8 "&9 " and entry 9 "1&0 ", whose shortcut key is 0.
    return (k < 9 ? QStringLiteral("&%1 ").arg(k + 1) : QStringLiteral("1&0 ")) + shown;
}

void CProjectRecentFiles::UpdateMenu(QAction* placeholder, const std::function<void(unsigned)>& send)
{
    const QStringList entries = Load();
    placeholder->setEnabled(!entries.isEmpty());
    if (!entries.isEmpty())
        placeholder->setText(MenuText(0, entries[0]));
    auto* menu = qobject_cast<QMenu*>(placeholder->parent());
    if (!menu)
        return;
    QAction* previous = placeholder;
    for (int k = 1; k < kMax; ++k) {
        const unsigned id = ID_FIRST + unsigned(k);
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (a->data().toUInt() == id)
                entry = a;
        // Entries are created in order, so if this one is neither present nor needed, no later one
        // is either.
        if (!entry && k >= entries.size())
            break;
        if (!entry) {
            entry = new QAction(menu);
            entry->setData(id);
            QObject::connect(entry, &QAction::triggered, entry, [send, id] { send(id); });
            const auto actions = menu->actions();
            const qsizetype at = actions.indexOf(previous);
            // Inserting before the action that follows the previous entry keeps the list together;
            // a null position appends at the menu's end.
            menu->insertAction(at + 1 < actions.size() ? actions[at + 1] : nullptr, entry);
        }
        // Surplus entries are hidden, not deleted, and are used again when the list grows.
        entry->setVisible(k < entries.size());
        if (k < entries.size())
            entry->setText(MenuText(k, entries[k]));
        previous = entry;
    }
}
