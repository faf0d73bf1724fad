#pragma once
// CDialogManager: the only way into the user-dialog library for the program. It runs dialogs
// modally (with or without the caller's parameter record), makes them as free automation
// objects, runs several as a property sheet, writes them compiled (into a file or a project's
// sub-storage) and tells compiled files apart. Every name is first resolved to a file through
// the name redirection ("file#item" addresses a dialog inside a compound file).
//
// The designer is not part of this library yet: opening a dialog runs it.

#include "outside/forms/formmanager.h"
#include "platform/core/unknown.h"

#include <QString>
#include <QStringList>

class CDialogDoc;
struct IStorage;

class CDialogManager {
public:
    CDialogManager() = default;
    ~CDialogManager();
    CDialogManager(const CDialogManager&) = delete;
    CDialogManager& operator=(const CDialogManager&) = delete;

    void Initialize() {}
    void Cleanup() {}
    // Without designer windows there is nothing to close or save.
    bool CloseAllOwned() { return true; }
    bool SaveAllModified() { return true; }
    // Builds the library's type information once.
    void ForceCacheTypeLib();

    // Opening a dialog runs it (there is no designer); null.
    CDialogDoc* OpenDialog(const QString& name, int visible);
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
    // Whether a file is a compiled dialog (its archive starts with the compiled header).
    static bool IsCompiledDialogFile(const QString& path);

private:
    // The resolved path of a name, or empty after the resolver reported the failure.
    static QString resolve(const QString& name, bool report = true);
    // A document opened from `path`, or null (the open reported its failure).
    static CDialogDoc* openTemporary(const QString& path);
};

CDialogManager* extGetDialogManager();
