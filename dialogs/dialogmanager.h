#pragma once
// CDialogManager: the only way into the user-dialog library for the program. It runs dialogs
// modally (with or without the caller's parameter record), makes them as free automation
// objects, runs several as a property sheet, writes them compiled (into a file or a project's
// sub-storage) and tells compiled files apart, and opens dialogs for editing in the designer.
// Every name is first resolved to a file through the name redirection ("file#item" addresses a
// dialog inside a compound file). In project mode, and for compiled files and dialogs inside
// compound files, opening a dialog runs it instead.

#include "base/ui/libraryexit.h"
#include "base/ui/librarytemplate.h"
#include "dialogs/formparams.h"
#include "platform/core/unknown.h"

#include <QString>
#include <QStringList>

#include <vector>

class CDialogDoc;
class FIND_IN_FILES;
struct FIND_IN_FILES_RESULT;
struct IStorage;

class CDialogManager {
public:
    CDialogManager();
    CDialogManager(const CDialogManager&) = delete;
    CDialogManager& operator=(const CDialogManager&) = delete;

    void Initialize() {}
    // Closes every designer window without questions.
    void Cleanup() { m_designs.Cleanup(); }
    // Asks to save the modified designed dialogs (false when the user cancels), then closes them
    // all; true when none is left open.
    bool CloseAllOwned() { return m_designs.CloseAllOwned(); }
    bool SaveAllModified() { return m_designs.SaveAllModified(); }
    // Builds the library's type information once.
    void ForceCacheTypeLib();

    // Opens the dialog in the designer (a new one for an empty name), or runs it where it cannot
    // be designed (null then).
    CDialogDoc* OpenDialog(const QString& name, int visible);
    // As OpenDialog, but a dialog already open in the designer comes to the top instead.
    CDialogDoc* OpenDialog2(const QString& name, int visible);
    // From the project window: outside project mode as OpenDialog2 without the run check; in
    // project mode the dialog runs with the project item's id as its context.
    CDialogDoc* OpenDialog3(const QString& name, int visible, long context);
    // The designed dialogs now open.
    std::vector<CDialogDoc*> OpenDocuments() const;
    void RunDialog(const QString& name);
    void RunDialogWithParams(const QString& name, const FORM_PARAMS_INFO& params);
    // A new Dialog object whose only reference is the caller's; null when the name does not
    // resolve.
    IDispatch* CreateDialogWithParams(const QString& name, const FORM_PARAMS_INFO& params);
    // A new DlgPropSheet object whose only reference is the caller's.
    IDispatch* CreatePropertySheet();
    void RunPropertySheet(const QStringList& names);
    // Writes the dialog, compiled, into the sub-storage `name` of the project's storage; true
    // also when the dialog cannot be opened (nothing is written then).
    bool SaveDialogToStorage(IStorage* storage, const QString& name);
    // Writes the dialog compiled to `target`; true also when the source cannot be opened.
    bool DialogSaveCompiled(const QString& name, const QString& target);
    // Hands the dialog's program to the project's search; a name that does not resolve goes to
    // its not-found operation. A hit names the dialog's file.
    void FindInFiles(const QString& name, FIND_IN_FILES& search);
    // Opens the dialog of a hit in the designer and its program in the script editor at the hit.
    void FindInFilesGoto(const FIND_IN_FILES_RESULT& hit);
    // Whether a file is a compiled dialog (its archive starts with the compiled header).
    static bool IsCompiledDialogFile(const QString& path);

private:
    CDialogDoc* openInDesigner(const QString& path, int visible);
    CDialogDoc* findOpen(const QString& path) const;
    // Runs the dialog instead of designing it where it must run; true when it ran (or failed).
    bool runInstead(const QString& path);

    CLibraryTemplate m_designs;
    CLibraryExit m_exit{[this] { Cleanup(); }};

    // The resolved path of a name, or empty after the resolver reported the failure.
    static QString resolve(const QString& name, bool report = true);
    // A document opened from `path`, or null (the open reported its failure).
    static CDialogDoc* openTemporary(const QString& path);
};

CDialogManager* extGetDialogManager();

// The first `size` bytes (fewer when it is shorter) of the "Contents" stream of a compound file,
// which tell the kind of a dialog's or form's file; empty when there is no such stream.
QByteArray ReadContentsHead(const QString& path, int size);
// The little-endian word at `at` of such bytes (the caller checked their length).
DWORD ContentsWord(const QByteArray& bytes, int at);
