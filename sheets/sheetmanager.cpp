/*
 * Opens, runs, stores and closes sheet books, and keeps each shown one in m_books as a document
 * with its frame window. The open operations resolve the name through the redirection and pass the
 * path to Open, which builds document and frame, loads the book and only then lists it; RunCommand
 * afterwards runs it or shows it for editing. Storing, compiling and searching use a temporary
 * document that has no window and is never listed. Sheet documents of both kinds end in
 * releaseBook, and the chosen classes last until Cleanup.
 */
#include "sheets/sheetmanager.h"
#include "sheets/sheethtml.h"

#include "base/scripteditor/findinfiles.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "platform/com/comptr.h"
#include "platform/com/typeinfo.h"
#include "platform/core/context.h"
#include "sheets/sheetdoc.h"
#include "platform/ui/resources.h"
#include "sheets/sheetframe.h"
#include "sheets/sheetview.h"

#include <QFileInfo>
#include <QMainWindow>

// Destroying a Book destroys its frame but does not give up the document's reference, so whoever
// takes one out of the list must also call releaseBook.
struct CSheetManager::Book {
    CSheetDoc* doc = nullptr; // one reference held
    std::unique_ptr<CSheetFrame> frame;
};

namespace {
// Serves the listed books and, as the deleter, the temporary ones. The reference is given up last
// because that call may end the object the two steps before it still work on.
void releaseBook(CSheetDoc* doc)
{
    if (doc) {
        doc->ReleaseEngine();
        doc->DeleteContents();
        doc->ExternalRelease();
    }
}
} // namespace

CSheetManager::CSheetManager() = default;

CSheetManager::~CSheetManager()
{
    // Cleanup may have run already through m_exit; with no book left it only resets the classes.
    Cleanup();
    SheetHtml::DeleteTemporaryFiles();
}

CSheetManager* extGetSheetManager()
{
    // The context's: it ends with the context (a test's, or the program's run).
    return &zemState<CSheetManager>();
}

void CSheetManager::Initialize()
{
    m_initialized = true;
}

bool CSheetManager::CreateTemplate2(const CRuntimeClass* docClass, const CRuntimeClass* viewClass)
{
    // The first accepted pair stays: once m_docClass is set a further call is refused, so books
    // open at the same time share one pair of classes. The base classes themselves pass the test
    // too, which EnsureTemplate relies on.
    if (m_docClass || !docClass || !viewClass || !docClass->IsDerivedFrom(RUNTIME_CLASS(CSheetDoc))
        || !viewClass->IsDerivedFrom(RUNTIME_CLASS(CSheetView)))
        return false;
    m_docClass = docClass;
    m_viewClass = viewClass;
    return true;
}

void CSheetManager::EnsureTemplate()
{
    if (!m_docClass)
        CreateTemplate2(RUNTIME_CLASS(CSheetDoc), RUNTIME_CLASS(CSheetView));
}

void CSheetManager::ForceCacheTypeLib()
{
    // A book that is never shown asks for its class's type information, which builds the library.
    std::unique_ptr<CSheetDoc, void (*)(CSheetDoc*)> book(new CSheetDoc, releaseBook);
    GUID clsid = GUID_NULL;
    book->GetGUID(CScriptDocument::guidClass, clsid);
    ComPtr<ITypeLib> lib;
    ComPtr<ITypeInfo> info;
    if (FAILED(book->GetTypeLib(0x0419, lib.put())) || FAILED(lib->GetTypeInfoOfGuid(clsid, info.put())))
        return;
    RegisterTypeLib(lib.get());
}

bool CSheetManager::Resolve(const QString& name, QString& path) const
{
    if (name.isEmpty()) {
        path.clear();
        return true;
    }
    // The redirection also resolves a project item "file#item".
    CRedirect redirect;
    return redirect.GetFullName(name, path, true);
}

CSheetDoc* CSheetManager::Open(const QString& path, bool makeVisible)
{
    EnsureTemplate();
    CObject* made = m_docClass->CreateObject();
    auto* doc = dynamic_cast<CSheetDoc*>(made);
    if (!doc) {
        delete made;
        return nullptr;
    }
    auto book = std::make_unique<Book>();
    book->doc = doc;
    book->frame = std::make_unique<CSheetFrame>();
    CWnd* main = AfxGetMainWnd();
    if (!book->frame->Create(book->doc, main ? main->m_hWnd : nullptr, m_viewClass)) {
        // The frame goes before the document it was created on; CloseBook keeps the same order.
        book->frame.reset();
        releaseBook(book->doc);
        return nullptr;
    }
    const BOOL ok = path.isEmpty() ? book->doc->OnNewDocument() : book->doc->OnOpenDocument(path);
    if (!ok) {
        book->frame.reset();
        releaseBook(book->doc);
        return nullptr;
    }
    if (!path.isEmpty())
        book->doc->SetPathName(path, TRUE);
    else
        book->doc->SetTitle(AfxLoadString(IDS_SHEET_UNTITLED));
    book->frame->onClosed = [this](CSheetDoc* doc) { CloseBook(doc); };
    // The view gets its first update only after the document has been loaded and named, so it
    // starts from the finished book.
    book->frame->View()->OnInitialUpdate();
    book->frame->UpdateLayout();
    if (makeVisible)
        book->frame->mainWindow()->show();
    m_books.push_back(std::move(book));
    return doc;
}

std::vector<CSheetDoc*> CSheetManager::OpenBooks() const
{
    std::vector<CSheetDoc*> books;
    for (const auto& book : m_books)
        books.push_back(book->doc);
    return books;
}

void CSheetManager::CloseBook(CSheetDoc* doc)
{
    for (auto it = m_books.begin(); it != m_books.end(); ++it)
        if ((*it)->doc == doc) {
            // The entry leaves the list before anything is torn down. A second close of the same
            // document that arrives during the steps below finds no entry and does nothing.
            std::unique_ptr<Book> book = std::move(*it);
            m_books.erase(it);
            doc->CloseScriptEditor();
            doc->ReleaseEngine();
            doc->ReleaseTypeInfo();
            if (book->frame && book->frame->m_hWnd)
                book->frame->m_hWnd->hide();
            book->frame.reset();
            releaseBook(doc);
            return;
        }
}

void CSheetManager::Cleanup()
{
    // CloseBook takes the last entry out on each turn, which is what ends this loop.
    while (!m_books.empty())
        CloseBook(m_books.back()->doc);
    // The next book opens with the library's own classes unless others are named again.
    m_docClass = m_viewClass = nullptr;
}

bool CSheetManager::SaveAllModified()
{
    // The first refusal stops the round; books saved before it stay saved, and CloseAllOwned then
    // closes none.
    for (const auto& book : m_books)
        if (!book->doc->SaveModified())
            return false;
    return true;
}

bool CSheetManager::CloseAllOwned()
{
    if (!SaveAllModified())
        return false;
    Cleanup();
    return m_books.empty();
}

CDocument* CSheetManager::OpenSheet(const QString& name, int edit, int makeVisible)
{
    QString path;
    if (!Resolve(name, path))
        return nullptr;
    CSheetDoc* doc = Open(path, makeVisible != 0);
    if (doc)
        doc->RunCommand(edit ? ID_SHEET_SHOW_EDIT : ID_SHEET_RUN);
    return doc;
}

CDocument* CSheetManager::OpenSheetExists(const QString& name, int makeVisible)
{
    if (name.isEmpty())
        return OpenSheet(name, 1, makeVisible);
    QString path;
    if (!Resolve(name, path))
        return nullptr;
    // The comparison uses the resolved path, not the name as given, so two names that lead to one
    // file find the same open book.
    for (const auto& book : m_books)
        if (book->doc->GetPathName().compare(path, Qt::CaseInsensitive) == 0) {
            if (QWidget* w = book->frame->m_hWnd) {
                if (w->isMinimized())
                    w->showNormal();
                w->raise();
                w->activateWindow();
            }
            return book->doc;
        }
    return OpenSheet(name, 1, makeVisible);
}

CDocument* CSheetManager::OpenSheet2(const QString& name, int run, const COleVariant* parameter)
{
    QString path;
    if (!Resolve(name, path))
        return nullptr;
    CSheetDoc* doc = Open(path, run != 0);
    if (!doc)
        return nullptr;
    // The script sees the parameter from its first line.
    if (parameter)
        doc->m_startParam = *parameter;
    doc->RunCommand(run ? ID_SHEET_RUN : ID_SHEET_RUN_HIDDEN);
    return doc;
}

std::unique_ptr<CSheetDoc, void (*)(CSheetDoc*)> CSheetManager::LoadTemporary(const QString& path)
{
    // The deleter is releaseBook, so a failed load and the end of the caller's scope both release
    // the engine and contents before the reference goes.
    std::unique_ptr<CSheetDoc, void (*)(CSheetDoc*)> doc(new CSheetDoc, releaseBook);
    if (!doc->OnOpenDocument(path))
        doc.reset();
    else
        doc->SetPathName(path, FALSE);
    return doc;
}

bool CSheetManager::SaveSheetToStorage(IStorage* target, const QString& name)
{
    QString path;
    if (name.isEmpty() || !Resolve(name, path))
        return false;
    auto doc = LoadTemporary(path);
    if (!doc)
        return true; // the loader has said why
    doc->m_bCompileOnSave = true;
    const bool ok = doc->SaveStorage(target, name);
    doc->m_bCompileOnSave = false;
    return ok;
}

void CSheetManager::FindInFiles(const QString& name, FIND_IN_FILES& search)
{
    QString path;
    // Existence is tested on the part before the first '#': for "book#item" the file "book" must
    // exist.
    if (name.isEmpty() || !CRedirect().GetFullName(name, path, false) || !QFileInfo::exists(path.section(u'#', 0, 0))) {
        search.OnItemNotFound(name);
        return;
    }
    if (auto doc = LoadTemporary(path))
        search.FindInString(doc->GetScript(), FIND_IN_FILES_RESULT::FIF_TEXT, 2, path);
}

void CSheetManager::FindInFilesGoto(const FIND_IN_FILES_RESULT& hit)
{
    auto* book = dynamic_cast<CSheetDoc*>(OpenSheetExists(hit.name, 1));
    // A refused or failed open gives null here, and the hit is dropped.
    if (!book || !book->GetSheetFrame())
        return;
    // The designer shows the hit in the script editor (the hit lives until the editor took it).
    if (book->IsCompiled() || !book->m_bEditMode || hit.type != FIND_IN_FILES_RESULT::FIF_TEXT)
        return;
    book->OpenScriptEditor(false);
    CVBEditManager::GotoHitIn(book->m_pScriptEditor, hit);
}

bool CSheetManager::SheetSaveCompiled(const QString& source, const QString& target)
{
    QString path;
    if (source.isEmpty() || !Resolve(source, path))
        return false;
    auto doc = LoadTemporary(path);
    if (!doc)
        return true;
    // The compiled copy is a new file: a source that another window holds open can still be read.
    doc->m_bReadOnlyStorage = false;
    // The flag is set for this one save and cleared whether or not the save succeeds.
    doc->m_bCompileOnSave = true;
    const bool ok = doc->OnSaveDocument(target);
    doc->m_bCompileOnSave = false;
    return ok;
}
