#include "base/scripteditor/vbeditmanager.h"

#include "base/script/scriptdocument.h"
#include "base/scripteditor/findinfiles.h"
#include "base/storage/redirect.h"

#include <QFileInfo>

void CVBEditManager::FindInFiles(const QString& moduleName, FIND_IN_FILES& search)
{
    QString path;
    CRedirect redirect;
    if (!redirect.GetFullName(moduleName, path, false) || !QFileInfo::exists(path.section(u'#', 0, 0))) {
        search.OnItemNotFound(moduleName);
        return;
    }
    CScriptDocument document;
    QString text;
    if (!document.LoadCodeFile(moduleName, text) || document.m_bPackedCode)
        return;
    search.FindInString(text, FIND_IN_FILES_RESULT::FIF_TEXT, 3, path);
}
