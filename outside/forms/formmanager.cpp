/*
 * Opens forms in the designer, runs them modally, and reads them briefly to compile, store or
 * search them. Public operations turn a name into a path with resolve. A design request then asks
 * mustRun, which sends it to a modal run or to openInDesigner; the other operations read a
 * document of their own with openForm and drop their reference when done. Designed documents are
 * kept by m_designs. m_bListed marks the forms that GetOpenForms and WaitForClose take into
 * account, so documents read for an errand stay out of both.
 */
#include "outside/forms/formmanager.h"

#include "base/scripteditor/findinfiles.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "dialogs/designer/designerids.h"
#include "dialogs/designer/dialogframe.h"
#include "dialogs/designer/dialogview.h"
#include "dialogs/dialoglib.h"
#include "dialogs/dialogmanager.h"
#include "outside/forms/formdoc.h"
#include "outside/forms/openforms.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMainWindow>

#include <memory>

namespace {

enum : UINT {
    IDS_NOT_A_FORM = 49000,
    IDS_FORM_UNTITLED = 46202,
};

// Forms read for one errand are released, not deleted: a script may still hold a reference.
struct FormRelease {
    void operator()(CFormDoc* doc) const { doc->ExternalRelease(); }
};
using TempForm = std::unique_ptr<CFormDoc, FormRelease>;

// Answers an empty path both for an empty name and for a name that does not resolve, so a caller
// that allows empty names has to tell the two apart. `report` is off where the caller deals with
// the failure itself.
QString resolve(const QString& name, bool report = true)
{
    if (name.isEmpty())
        return QString();
    QString full;
    if (!CRedirect().GetFullName(name, full, report))
        return QString();
    return full;
}

bool projectMode()
{
    const CAppData* app = extGetAppData();
    return app && !app->m_strProjectName.isEmpty();
}

// Says so and answers true when `path` is a file of another kind (a dialog, say): a damaged form
// is named by the storage's own message when it is read.
bool refuseOtherKind(const QString& path)
{
    // A path with '#' points inside a compound file and a missing file has no head to check; both
    // pass here and are left to the opening itself.
    if (path.contains(u'#') || !QFileInfo(path).isFile() || CFormManager::IsFormFile(path))
        return false;
    AfxMessageBox(CResources::LoadString(IDS_NOT_A_FORM).arg(path), MB_OK | MB_ICONWARNING);
    return true;
}

// A form read from `path`, or null after the failure was shown.
TempForm openForm(const QString& path)
{
    if (refuseOtherKind(path))
        return nullptr;
    // The pointer takes over the reference the new document starts with, so a failed read below
    // also lets the document go.
    TempForm doc(new CFormDoc);
    if (!doc->OnOpenDocument(path))
        return nullptr;
    doc->SetPathName(path, FALSE);
    return doc;
}

// Null for a document without a designer view, such as one read only for an errand.
CDialogFrame* frameOf(CFormDoc* doc)
{
    if (auto* view = dynamic_cast<CDialogView*>(doc->GetFirstView()))
        return dynamic_cast<CDialogFrame*>(view->GetParentFrame());
    return nullptr;
}

} // namespace

namespace {
// The work area's switch: forms open in the designer only while it is on.
struct FormDesignSwitch {
    bool enabled = false;
};
} // namespace

void CFormManager::EnableDesigner()
{
    zemState<FormDesignSwitch>().enabled = true;
}

// Affects later openings only: forms already in the designer stay there.
void CFormManager::DisableDesigner()
{
    zemState<FormDesignSwitch>().enabled = false;
}

bool CFormManager::IsDesignerEnabled()
{
    return zemState<FormDesignSwitch>().enabled;
}

CFormManager* extGetFormManager()
{
    // The context's: it ends with the context (a test's, or the program's run).
    return &zemState<CFormManager>();
}

CFormManager::CFormManager()
    : m_designs(
        IDR_DIALOG_DESIGNER,
        [] {
            auto* doc = new CFormDoc;
            // A designed form counts as open from the moment it is made. Forms that run are marked
            // after they were read.
            doc->m_bListed = true;
            return doc;
        },
        [] { return new CDialogFrame; }, [] { return new CDialogView; })
{
    // The list of live forms is made first, so that it outlives the forms this manager ends.
    (void)CFormDoc::LiveForms();
}

CFormManager::~CFormManager()
{
    Cleanup();
}

void CFormManager::Initialize()
{
    m_initialized = true;
}

// Reached from callers, from the destructor and through m_exit, so it must bear being called again
// when nothing is left to close.
void CFormManager::Cleanup()
{
    m_initialized = false;
    m_designs.Cleanup();
}

void CFormManager::ForceCacheTypeLib()
{
    ComPtr<ITypeLib> lib;
    GetDialogTypeLib(lib.put());
}

std::vector<CFormDoc*> CFormManager::DesignedForms() const
{
    return m_designs.DocumentsOf<CFormDoc>();
}

bool CFormManager::IsFormFile(const QString& path, bool* compiled)
{
    // The first 8 bytes are the form's magic and version, the next 8 the dialog's compiled magic
    // and version. The form's version is not compared here: a later form still counts as a form
    // and is refused when it is read.
    const QByteArray head = ReadContentsHead(path, 16);
    if (head.size() < 8 || ContentsWord(head, 0) != kFormMagic)
        return false;
    // Written only for a form file, so callers set a start value. A head of 8 to 15 bytes is a
    // form that is not compiled.
    if (compiled)
        *compiled = head.size() == 16 && ContentsWord(head, 8) == kDialogCompiledMagic
                    && ContentsWord(head, 12) == kDialogCompiledVersion;
    return true;
}

CFormDoc* CFormManager::findDesigned(const QString& path) const
{
    // The empty path is ruled out because it stands for a new form, which must not be matched with
    // another unsaved one.
    for (CFormDoc* doc : DesignedForms())
        if (!path.isEmpty() && doc->GetPathName().compare(path, Qt::CaseInsensitive) == 0)
            return doc;
    return nullptr;
}

bool CFormManager::mustRun(const QString& path) const
{
    if (path.isEmpty())
        return false; // a new form exists only in the designer
    if (!IsDesignerEnabled() || projectMode() || path.contains(u'#'))
        return true;
    // The file is read last, once the cheaper conditions have not settled the matter.
    bool compiled = false;
    return IsFormFile(path, &compiled) && compiled;
}

void CFormManager::run(const QString& path, const FORM_PARAMS_INFO* params)
{
    TempForm doc = openForm(path);
    if (!doc)
        return;
    // Set before the modal run, since the form's own program may ask for the open forms while it
    // runs.
    doc->m_bListed = true;
    if (params)
        doc->SetParams(*params);
    // Returns when the form is closed; the reference held here goes after that, and the form lives
    // on only if someone else holds it.
    doc->RunModal();
}

CFormDoc* CFormManager::openInDesigner(const QString& path, bool show)
{
    // A file of another kind is refused before the designer makes a window for it.
    if (refuseOtherKind(path))
        return nullptr;
    // An empty path makes a new form. The window is made without being shown, so that its title is
    // in place before ActivateFrame. The cast holds because this template's factory makes nothing
    // but CFormDoc.
    auto* doc = static_cast<CFormDoc*>(m_designs.Get()->OpenDocumentFile(path, FALSE));
    if (!doc)
        return nullptr;
    // Steps recorded while the document was being filled are not the user's, and undoing them
    // would take the opened form apart.
    doc->m_undo.ClearUndo();
    doc->m_undo.ClearRedo();
    doc->SetModifiedFlag(FALSE);
    if (path.isEmpty())
        doc->SetTitle(CResources::LoadString(IDS_FORM_UNTITLED));
    else if (doc->GetTitle().isEmpty())
        doc->SetTitle(QFileInfo(path).fileName());
    if (CDialogFrame* frame = frameOf(doc)) {
        if (frame->mainWindow())
            frame->mainWindow()->setWindowTitle(doc->GetTitle());
        if (show)
            frame->ActivateFrame();
    }
    return doc;
}

CFormDoc* CFormManager::OpenForm(const QString& name, bool design, bool show)
{
    // An empty path after a name was given is a failure; with an empty name it means a new form.
    const QString path = resolve(name);
    if (!name.isEmpty() && path.isEmpty())
        return nullptr;
    // mustRun says no to an empty path, so a new form reaches the designer even with the switch
    // off. Without `design` an empty name has nothing to run and simply answers null.
    if (!design || mustRun(path)) {
        if (!path.isEmpty())
            run(path, nullptr);
        return nullptr;
    }
    return openInDesigner(path, show);
}

CFormDoc* CFormManager::OpenForm2(const QString& name, bool design, bool show)
{
    if (name.isEmpty() || !design)
        return OpenForm(name, design, show);
    const QString path = resolve(name);
    if (path.isEmpty())
        return nullptr;
    // Looked up by resolved path, so different names that lead to the same file find the same
    // designer.
    if (CFormDoc* open = findDesigned(path)) {
        if (CDialogFrame* frame = frameOf(open))
            frame->ActivateFrame();
        return open;
    }
    return OpenForm(path, design, show);
}

CFormDoc* CFormManager::OpenForm3(const QString& name, bool design, bool show, long itemId)
{
    if (name.isEmpty() || !projectMode())
        return OpenForm2(name, design, show);
    const QString path = resolve(name);
    if (path.isEmpty())
        return nullptr;
    // In project mode the form runs whatever `design` says, and the answer is null even on
    // success. The item's id is the only parameter set.
    FORM_PARAMS_INFO params;
    params.FormItemID = itemId;
    run(path, &params);
    return nullptr;
}

IDispatch* CFormManager::OpenFormWithParam(const QString& name, const FORM_PARAMS_INFO& params, bool show, bool)
{
    const QString path = resolve(name);
    if (path.isEmpty())
        return nullptr;
    TempForm doc = openForm(path);
    if (!doc)
        return nullptr;
    // Set even when the form is not shown: a form that a script holds to run later is also among
    // the open forms.
    doc->m_bListed = true;
    doc->SetParams(params);
    if (show)
        doc->RunModal();
    // The document's own reference becomes the caller's.
    return doc.release()->GetIDispatch(false);
}

void CFormManager::RunFormWithParams(const QString& name, const FORM_PARAMS_INFO& params)
{
    // Drops the reference meant for a caller; the form ends here unless a script kept one of its
    // own.
    if (IDispatch* form = OpenFormWithParam(name, params, true, false))
        form->Release();
}

bool CFormManager::FormSaveCompiled(const QString& name, const QString& target)
{
    const QString path = resolve(name);
    if (path.isEmpty())
        return false;
    TempForm doc = openForm(path);
    // After a failed read the copy is not attempted, so the target file is left untouched.
    return doc && doc->SaveCopy(target, true);
}

bool CFormManager::SaveFormToStorage(IStorage* storage, const QString& name)
{
    const QString path = resolve(name);
    if (path.isEmpty())
        return false;
    TempForm doc = openForm(path);
    // Stored under `name` and not under the resolved path: a later "project#name" address looks
    // for the item by that name.
    return doc && doc->SaveCompiledToStorage(storage, name);
}

void CFormManager::FindInFiles(const QString& name, FIND_IN_FILES& search)
{
    const QString path = resolve(name, false);
    // The part before '#' must exist as a file: for "a.zpr#b.zfm" that is "a.zpr". The lookup
    // above is silent because the search is told of the missing item here.
    if (path.isEmpty() || !QFileInfo::exists(path.section(u'#', 0, 0))) {
        search.OnItemNotFound(name);
        return;
    }
    if (TempForm doc = openForm(path))
        search.FindInString(doc->m_strScript, FIND_IN_FILES_RESULT::FIF_TEXT, 0, path);
}

void CFormManager::FindInFilesGoto(const FIND_IN_FILES_RESULT& hit)
{
    // Where the form cannot be designed, OpenForm2 runs it and answers null, so there is no
    // program to show.
    CFormDoc* doc = OpenForm2(hit.name, true, true);
    if (!doc)
        return;
    // Has to come before the jump, since it is what provides m_pScriptEditor.
    doc->OnShowProgram();
    CVBEditManager::GotoHitIn(doc->m_pScriptEditor, hit);
}

IDispatch* CFormManager::GetOpenForms()
{
    // Borrowed pointers: the collection takes its own references, and its first reference goes to
    // the caller.
    std::vector<IDispatch*> forms;
    for (CFormDoc* doc : CFormDoc::LiveForms())
        if (doc->m_bListed)
            forms.push_back(doc->GetIDispatch(false));
    return (new COpenForms(forms))->GetIDispatch(false);
}

void CFormManager::WaitForClose(const QString& guid)
{
    // Only a form on the screen can be closed by the user: one that a script merely holds (the
    // waiting script, say) would be waited for for ever.
    const auto isOpen = [&] {
        // The form is looked up by identifier on each pass and no pointer is kept, because the
        // events handled in between may destroy it.
        for (CFormDoc* doc : CFormDoc::LiveForms())
            if (doc->m_bListed && doc->GetGuid().compare(guid, Qt::CaseInsensitive) == 0)
                return doc->IsRunning() || doc->GetFirstView() != nullptr;
        return false;
    };
    QEventLoop loop;
    // Sleeps until something happens and then checks again, so the waiting takes no processor time
    // while windows stay alive.
    while (isOpen())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}
