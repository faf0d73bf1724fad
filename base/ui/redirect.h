#pragma once
// CRedirect: names of documents resolved to files by the rules of the redirect file (entry lines
// "name.ext = folder" and macro lines "#name = value", with $(AppPath) and $(DbPath)). All
// objects share one rule list, loaded on first use and dropped by Reset. This is the part of the
// resolver that choosing a database template needs: listing files and finding a folder.

#include <QString>
#include <QStringList>

class CRedirect {
public:
    virtual ~CRedirect() = default;

    // Appends the full path of every file or folder that each matching entry's folder holds for
    // the name (wildcards allowed), entry by entry; always true.
    bool GetAllFiles(const QString& name, QStringList& files, bool flag = true);
    // The canonical folder of the first matching entry; false (folder untouched) when none.
    bool GetFirstPath(const QString& name, QString& folder, bool flag = true);

    static void SetDataPath(const QString& path);
    static void Reset();
    // The redirect file: the application state's redirect path, else the program's path with the
    // extension ".zrd".
    static QString GetRedFileName();
    static QString AppPath();
    static QString DbPath();
    // Parses a redirect text into the shared rules (the loader's second half).
    static void LoadFromText(const QString& text);
};
