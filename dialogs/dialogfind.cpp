// The project's search through user dialogs: a dialog's program is its only text.
#include "dialogs/dialogmanager.h"

#include "base/scripteditor/findinfiles.h"
#include "base/scripteditor/vbeditmanager.h"
#include "dialogs/dialogdoc.h"

#include <QFileInfo>

#include <memory>

namespace dialogfind {

struct DocRelease {
    void operator()(CDialogDoc* doc) const { doc->ExternalRelease(); }
};

} // namespace dialogfind

void CDialogManager::FindInFiles(const QString& name, FIND_IN_FILES& search)
{
    const QString path = resolve(name, false);
    // For a path such as "a.dat#Main" only the part before the #, "a.dat", is a file on disk, so
    // that part is tested.
    if (path.isEmpty() || !QFileInfo::exists(path.section(u'#', 0, 0))) {
        search.OnItemNotFound(name);
        return;
    }
    std::unique_ptr<CDialogDoc, dialogfind::DocRelease> doc(openTemporary(path));
    // The open sets the packed mark when the archive starts with the compiled header; such a
    // dialog's program is not searched.
    if (doc && !doc->m_bPackedCode)
        search.FindInString(doc->m_strScript, FIND_IN_FILES_RESULT::FIF_TEXT, 1, path);
}

void CDialogManager::FindInFilesGoto(const FIND_IN_FILES_RESULT& hit)
{
    // Null also comes back when the dialog was run instead of designed, so there is no editor to
    // move.
    CDialogDoc* doc = OpenDialog2(hit.name, 1);
    if (!doc)
        return;
    doc->OnShowProgram();
    CVBEditManager::GotoHitIn(doc->m_pScriptEditor, hit);
}
