#pragma once
// Name redirection: turns the name of a document (a module, a dialog, a sheet, a
// page, a report) into the full path of a file, or into a compound name (file
// path, "#", sub-storage name) for an item inside a project file, by the rules
// of the installation's redirect file.
//
// Paths: both "\" and "/" separate folders in names and rules; results use "/".
// A name is absolute when it begins with "/" or holds ":" or "\\". A path that
// does not exist as written is looked up without regard to case, one folder at
// a time, as the names come from a system whose file names ignore case.

#include "platform/core/types.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// What redirection needs of the application around it. The default reports to
// the log and takes the program's path from the running executable.
class CRedirectHost {
public:
    virtual ~CRedirectHost() = default;
    // The redirect file named by the application state, or empty for the default.
    virtual QString RedirectFileName() const { return QString(); }
    // The opened database's project file, or empty when it has none.
    virtual QString ProjectFileName() const { return QString(); }
    // The main program's executable.
    virtual QString ProgramPath() const;
    // Shows a warning message of the common library (id and formatted text).
    virtual void Warn(UINT id, const QString& text) const;
};

class CRedirect {
public:
    // The warnings of a name that resolves to no file (texts of the language files, given by the
    // text source of base/foundation/texts.h).
    enum : UINT {
        IDS_FILE_NOT_FOUND = 45792, // %1 the name
        IDS_FILE_NOT_FOUND_IN_FOLDERS = 45793 // %1 the name, %2 the folders searched, one a line
    };

    class CMacro {
    public:
        QString m_name; // with its leading "#"
        QString m_value; // expanded
    };
    class CMatch {
    public:
        QString m_name; // pattern left of the last "."
        QString m_ext; // pattern right of it
        QString m_folder; // expanded
    };
    class CMacroList : public std::vector<CMacro> {};
    class CMatchList : public std::vector<CMatch> {};

    CRedirect() = default;
    virtual ~CRedirect() = default;

    // Replaces the host (null restores the default). The host must outlive its use.
    static void SetHost(const CRedirectHost* host);

    bool GetFullName(const QString& name, QString& result, bool report);
    bool IsFileExists(const QString& name);
    bool GetFirstPath(const QString& name, QString& folder, bool flag = false);
    bool GetAllFiles(const QString& name, QStringList& files, bool flag = false);
    // The canonical folder of every matching entry, in lower case (for comparing, not opening).
    bool GetAllPathes(const QString& name, QStringList& folders, bool flag = false);

    static void SetDataPath(const QString& path);
    static void Reset();

    QString GetRedirectText();
    void SaveRedirectText(const QString& text);
    QString AppPath();
    QString DbPath();

    static bool MatchPattern(const QString& text, const QString& pattern);
    // The rules as parsed (loads them when needed).
    const CMacroList& Macros();
    const CMatchList& Matches();

protected:
    QString GetRedFileName() const;

private:
    void load();
};
