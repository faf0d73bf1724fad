#pragma once
// CSheetManager: the one object through which the program opens, runs, edits, stores and compiles
// sheet books and closes them at exit. It keeps the open books with their windows.

#include "base/ui/libraryexit.h"
#include "platform/core/olevariant.h"
#include "platform/storage/storage.h"

#include <QString>

#include <memory>
#include <vector>

class CDocument;
struct CRuntimeClass;
class FIND_IN_FILES;
struct FIND_IN_FILES_RESULT;
class CSheetDoc;
class CSheetFrame;
class QWidget;

class CSheetManager {
public:
    CSheetManager();
    ~CSheetManager();
    CSheetManager(const CSheetManager&) = delete;
    CSheetManager& operator=(const CSheetManager&) = delete;

    // Once at start-up; a second call changes nothing.
    void Initialize();
    // The classes of the books and their views that the manager opens (a module derives its own
    // from CSheetDoc and CSheetView): taken only before the first book opens, or the first after
    // Cleanup; false when they are refused (a template exists, or a class is not of the kind).
    bool CreateTemplate2(const CRuntimeClass* docClass, const CRuntimeClass* viewClass);
    // Whether books open with chosen classes now (until Cleanup).
    bool HasTemplate() const { return m_docClass != nullptr; }
    // Builds the library's type information (the book, its sheets and ranges) and lists it among
    // the program's libraries, for the object browser.
    void ForceCacheTypeLib();
    // Closes every book without asking.
    void Cleanup();
    // Asks every modified book to be saved; false when the user cancels one. Then closes them all.
    bool CloseAllOwned();
    bool SaveAllModified();

    // Opens the book `name` (a new one for an empty name) and runs it, or shows it for editing.
    CDocument* OpenSheet(const QString& name, int edit, int makeVisible);
    // The book already open under that path (any letter case) comes to the top; else as OpenSheet
    // in edit mode.
    CDocument* OpenSheetExists(const QString& name, int makeVisible);
    // Opens the book, gives it the start parameter (may be null) and runs it, shown when `run`
    // is non-zero.
    CDocument* OpenSheet2(const QString& name, int run, const COleVariant* parameter);

    // Writes the compiled form of the book `name` into a sub-storage of that name of `target`.
    bool SaveSheetToStorage(IStorage* target, const QString& name);
    // Writes the compiled form of the book `source` to `target`.
    bool SheetSaveCompiled(const QString& source, const QString& target);
    // Hands the book's program to the project's search (a compiled book shows none); a name that
    // does not resolve goes to the search's not-found operation. A hit names the book's file.
    void FindInFiles(const QString& name, FIND_IN_FILES& search);
    // Opens the book of a hit.
    void FindInFilesGoto(const FIND_IN_FILES_RESULT& hit);

    // The open books, in order.
    std::vector<CSheetDoc*> OpenBooks() const;
    // Closes one book and its window (no questions).
    void CloseBook(CSheetDoc* doc);

private:
    struct Book;
    // Resolves a name through the redirection (must exist); an empty name stays empty.
    bool Resolve(const QString& name, QString& path) const;
    CSheetDoc* Open(const QString& path, bool makeVisible);
    // A book that is never shown: loaded from `path`; null when it cannot be read.
    std::unique_ptr<CSheetDoc, void (*)(CSheetDoc*)> LoadTemporary(const QString& path);

    // The classes chosen when the first book opens (the library's own unless CreateTemplate2
    // named others).
    void EnsureTemplate();

    std::vector<std::unique_ptr<Book>> m_books;
    bool m_initialized = false;
    const CRuntimeClass* m_docClass = nullptr;
    const CRuntimeClass* m_viewClass = nullptr;
    CLibraryExit m_exit{[this] { Cleanup(); }};
};

CSheetManager* extGetSheetManager();
