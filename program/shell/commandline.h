#pragma once
// The program's command line: switches ("/RO", "-readonly", "/WEBUI", "/DESIGN", "/D<location
// file>", the automation switches) in any case, and at most one file to open.

#include <QString>
#include <QStringList>

class CZemvikCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FileNothing, AppRegister, AppUnregister };

    ShellCommand m_nShellCommand = FileNew;
    QString m_strFileName;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    bool m_bReadOnly = false;
    bool m_bWebUI = false;
    bool m_bDesign = false;
    // The location file named by a "D" switch, when that file exists.
    QString m_strLocationFile;
    // A location file that was named but does not exist (reported by the application).
    QString m_strMissingLocation;
    // The folder the user started the program in: relative paths of the command line are read
    // against it, since the program moves to its own folder before it reads its arguments.
    QString m_strStartFolder;

    // Reads the arguments after the program's name.
    void Parse(const QStringList& args);
    void ParseParam(const QString& param, bool isSwitch);

private:
    QString fromStartFolder(const QString& path) const;
};
