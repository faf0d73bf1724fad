/*
 * Packs a list of project items into one compound file. WriteProjectFile creates a transacted root
 * storage, walks the ids, probes for a sub-storage of the item's name and passes the item to the
 * writer when there is none, then commits once at the end. ProjectRoot holds the root pointer
 * meanwhile and decides whether a failed file is deleted. The project name is written last, after
 * the commit has succeeded.
 */
#include "program/templates/projectfile.h"

#include "base/script/codefile.h"
#include "base/script/scriptsite.h"
#include "base/ui/controls.h"
#include "data/session/sysparams.h"
#include "data/templates/forms.h"
#include "dialogs/dialogmanager.h"
#include "outside/forms/formmanager.h"
#include "platform/storage/storage.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/templates/formitem.h"
#include "sheets/sheetmanager.h"

#include <QFile>
#include <QFileInfo>

namespace {

enum : UINT { IDS_PROJECT_METER = 49418 };

// Releases the root and forgets the file when the write did not finish.
class ProjectRoot {
public:
    // Existence must be recorded before StgCreateDocfile runs; afterwards discard() could not tell
    // a new file from an old one.
    ProjectRoot(const QString& path) : m_path(path), m_existed(QFileInfo::exists(path)) {}
    ~ProjectRoot() { release(); }
    IStorage** out() { return &m_root; }
    IStorage* get() const { return m_root; }
    void release()
    {
        if (m_root)
            m_root->Release();
        m_root = nullptr;
    }
    // A file that was there before stays: the storage writes only on commit, so it is whole.
    void discard()
    {
        // The root goes first, so the file is no longer held open when it is removed.
        release();
        if (!m_existed)
            QFile::remove(m_path);
    }

private:
    QString m_path;
    bool m_existed;
    IStorage* m_root = nullptr;
};

} // namespace

bool WriteProjectItem(IStorage* root, const CFormItem& item)
{
    switch (item.m_type) {
    case FORM_ITEM_INFO::kForm: return extGetFormManager()->SaveFormToStorage(root, item.m_fileName);
    case FORM_ITEM_INFO::kDialog: return extGetDialogManager()->SaveDialogToStorage(root, item.m_fileName);
    case FORM_ITEM_INFO::kSheet: return extGetSheetManager()->SaveSheetToStorage(root, item.m_fileName);
    case FORM_ITEM_INFO::kModule:
    case FORM_ITEM_INFO::kWorkareaModule: {
        QString text, storage;
        bool packed = false;
        // A module that fails to load is not written, because the second call runs only when the
        // first succeeds.
        return LoadCodeModule(item.m_fileName, text, packed, storage)
               && extSaveToStorageFile(root, item.m_fileName, text);
    }
    default: return false;
    }
}

QString ProposedProjectFileName(const QString& title)
{
    // Lower-casing comes first so that any spelling matches: "Trade.UDL" becomes "trade.zcp".
    return title.toLower().replace(QLatin1String("udl"), QLatin1String("zcp"));
}

HRESULT WriteProjectFile(const QString& path, const std::vector<long>& ids, const ProjectItemWriter& writer)
{
    CMeter meter(CResources::LoadString(IDS_PROJECT_METER), 0, int(ids.size()));
    ProjectRoot root(path);
    HRESULT hr =
        StgCreateDocfile(path, STGM_TRANSACTED | STGM_CREATE | STGM_SHARE_DENY_WRITE | STGM_READWRITE, root.out());
    int step = 0;
    for (auto it = ids.begin(); SUCCEEDED(hr) && it != ids.end(); ++it) {
        meter.SetPos(++step);
        const CFormItem* item = GetFormItem(*it);
        if (!item)
            continue;
        IStorage* present = nullptr;
        // Opening serves only as a test of the name: STG_E_FILENOTFOUND means it is valid and
        // still free. A storage that does open is released at once, unused.
        const HRESULT probe =
            root.get()->OpenStorage(item->m_fileName, STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, &present);
        if (present)
            present->Release();
        if (probe == STG_E_FILENOTFOUND) {
            writer(root.get(), *item); // an item that cannot be read is simply not in the file
        } else if (probe == STG_E_INVALIDNAME) {
            AfxMessageBox(CResources::LoadString(IDS_PROJECT_BAD_NAME).replace(QLatin1String("%1"), item->m_fileName),
                          MB_OK | MB_ICONWARNING);
        } else if (FAILED(probe)) {
            // Any other failure ends the loop through its SUCCEEDED(hr) condition, skips the
            // commit and leads to discard().
            hr = probe;
        }
        // S_OK: an earlier item of the same file name is in the file already.
    }
    if (SUCCEEDED(hr))
        hr = root.get()->Commit(STGC_DEFAULT);
    if (FAILED(hr)) {
        root.discard();
        ReportStorageError(path, hr);
        return hr;
    }
    root.release();
    extGetSysParams()->WriteProjectName(QFileInfo(path).fileName());
    return S_OK;
}
