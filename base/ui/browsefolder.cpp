/*
 * Asks for a folder through the Qt dialog or an installed hook, and puts both answers through the
 * same check before the caller's string is changed.
 */
#include "base/ui/browsefolder.h"

#include "platform/core/context.h"
#include "platform/ui/modal.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
// The stand-in for the folder dialog that a test installed in the context.
struct FolderChooserStandIn {
    FolderChooserHook hook;
};

FolderChooserHook& hook()
{
    return zemState<FolderChooserStandIn>().hook;
}
} // namespace

FolderChooserHook AfxSetFolderChooserHook(FolderChooserHook h)
{
    // The old hook is moved out before it is overwritten, so the caller can put it back later.
    FolderChooserHook old = std::move(hook());
    hook() = std::move(h);
    return old;
}

bool BrowseForFolder95(CWnd* pOwner, const QString& title, QString& folder)
{
    QString chosen;
    if (hook()) {
        chosen = hook()(title, folder);
    } else {
        CModalBracket bracket;
        chosen = QFileDialog::getExistingDirectory(pOwner ? pOwner->m_hWnd : nullptr, title, folder,
                                                   QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    }
    // A hook's answer must also name an existing directory, or it counts as Cancel.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return false;
    folder = chosen.left(260);
    return true;
}
