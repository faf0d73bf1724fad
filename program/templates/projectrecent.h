#pragma once
// The list of project files opened last from the project window (ten entries in the user's
// profile), shown in its File menu under commands 57616 onwards.

#include <QString>
#include <QStringList>

#include <functional>

class QMenu;
class QAction;

class CProjectRecentFiles {
public:
    enum : unsigned { ID_FIRST = 57616, ID_LAST = 57631 };
    static constexpr int kMax = 10;

    // The entries as the profile holds them, the latest first.
    static QStringList Load();
    // Puts the path first (once), keeping at most kMax entries.
    static void Add(const QString& path);
    static void Remove(const QString& path);
    // The menu text of entry k: its number and the path cut to 30 characters.
    static QString MenuText(int k, const QString& path);
    // Brings the menu's entries after the placeholder action up to date; `send` runs a command.
    static void UpdateMenu(QAction* placeholder, const std::function<void(unsigned)>& send);
};
