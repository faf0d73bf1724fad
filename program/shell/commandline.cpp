#include "program/shell/commandline.h"

#include <QDir>
#include <QFileInfo>

void CZemvikCommandLineInfo::Parse(const QStringList& args)
{
    // A book named by its absolute path is a file name even when it is gone (it is not read as a
    // switch whose word is its first folder): its open then says that the file is missing. A
    // path's first folder exists; a switch's first word ("/D/etc/location.ini") names none.
    const auto isPath = [](const QString& arg) {
        if (QFileInfo::exists(arg))
            return true;
        const qsizetype slash = arg.indexOf(QLatin1Char('/'), 1);
        return slash > 1 && QFileInfo(arg.left(slash)).isDir();
    };
    for (const QString& arg : args) {
        // "/X" and "-X" are switches; a lone "-" or an absolute path is a file name.
        const bool isSwitch =
            arg.size() > 1 && (arg.startsWith(QLatin1Char('-')) || (arg.startsWith(QLatin1Char('/')) && !isPath(arg)));
        QString param = arg;
        if (isSwitch) {
            param.remove(0, 1);
            if (param.startsWith(QLatin1Char('-'))) // "--readonly"
                param.remove(0, 1);
        }
        ParseParam(param, isSwitch);
    }
}

QString CZemvikCommandLineInfo::fromStartFolder(const QString& path) const
{
    if (m_strStartFolder.isEmpty() || path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(QDir(m_strStartFolder).absoluteFilePath(path));
}

void CZemvikCommandLineInfo::ParseParam(const QString& param, bool isSwitch)
{
    const auto is = [&](const char* word) { return param.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; };
    if (!isSwitch) {
        if (m_strFileName.isEmpty()) {
            m_strFileName = fromStartFolder(param);
            m_nShellCommand = FileOpen;
        }
        return;
    }
    if (is("RO") || is("READONLY"))
        m_bReadOnly = true;
    else if (is("WEBUI"))
        m_bWebUI = true;
    else if (is("DESIGN"))
        m_bDesign = true;
    else if (is("Embedding"))
        m_bRunEmbedded = true, m_nShellCommand = FileNothing;
    else if (is("Automation"))
        m_bRunAutomated = true, m_nShellCommand = FileNothing;
    else if (is("Register") || is("RegServer"))
        m_nShellCommand = AppRegister;
    else if (is("Unregister") || is("UnregServer"))
        m_nShellCommand = AppUnregister;
    else if (param.startsWith(QLatin1Char('D'), Qt::CaseInsensitive)) {
        const QString path = param.mid(1);
        if (const QString file = fromStartFolder(path); QFileInfo(file).isFile())
            m_strLocationFile = file;
        else
            m_strMissingLocation = path;
    }
}
