#pragma once
// CFormManager: the form library's one manager (formdoc.h says what a form is). It opens forms
// in the dialog designer, runs them modally (with a document's parameters, which the form's
// program reads as Map(1) ... Map(5)), writes them compiled into a file or into a project file's
// sub-storage, searches their programs for the project's find in files, and lists the forms open
// now. Names are resolved to files as the user dialogs' are ("file#item" addresses a form inside
// a compound file). A form runs instead of opening for design where it cannot be designed: a
// compiled form, a form inside a compound file, and any form while the designer is disabled
// (outside the design mode of the book).

#include "base/ui/libraryexit.h"
#include "base/ui/librarytemplate.h"
#include "dialogs/formparams.h"
#include "platform/core/unknown.h"

#include <QString>

#include <vector>

class CFormDoc;
class FIND_IN_FILES;
struct FIND_IN_FILES_RESULT;
struct IStorage;

class CFormManager {
public:
    CFormManager();
    ~CFormManager();
    CFormManager(const CFormManager&) = delete;
    CFormManager& operator=(const CFormManager&) = delete;

    void Initialize();
    // Closes every designed form without questions.
    void Cleanup();
    bool IsInitialized() const { return m_initialized; }

    // Asks to save the modified designed forms (false when the user cancels).
    bool SaveAllModified() { return m_designs.SaveAllModified(); }
    // SaveAllModified, then closes the designers; true when none is left open.
    bool CloseAllOwned() { return m_designs.CloseAllOwned(); }
    void ForceCacheTypeLib();

    // With `design`, opens the form in the designer (a new form for an empty name) and answers
    // the designed document; otherwise, or where the form cannot be designed, runs it modally
    // and answers null once it is closed. A failure is reported to the user and answers null.
    CFormDoc* OpenForm(const QString& name, bool design, bool show);
    // As OpenForm, but a form already open in the designer comes to the top instead.
    CFormDoc* OpenForm2(const QString& name, bool design, bool show);
    // A project item's form: while the book runs from a project file it runs, with the item's
    // id as its parameters' form id; otherwise as OpenForm2.
    CFormDoc* OpenForm3(const QString& name, bool design, bool show, long itemId);
    // Runs the form with the caller's parameters when `show` is set (modally), or only makes it
    // for a script that runs it itself (DoModal). Answers the form's IDispatch with one reference
    // for the caller, or null after a reported failure. `last` is not used by this library.
    IDispatch* OpenFormWithParam(const QString& name, const FORM_PARAMS_INFO& params, bool show, bool last);
    // Runs the form with the caller's parameters and lets it go.
    void RunFormWithParams(const QString& name, const FORM_PARAMS_INFO& params);

    // Writes the form compiled (its program packed) to `target`; false after a reported failure.
    bool FormSaveCompiled(const QString& name, const QString& target);
    // Writes the form, compiled, into the new sub-storage `name` of a project file's storage.
    bool SaveFormToStorage(IStorage* storage, const QString& name);
    // Hands the form's program to the search; a name that does not resolve goes to its
    // not-found operation. A hit names the form's file.
    void FindInFiles(const QString& name, FIND_IN_FILES& search);
    // Opens the form of a hit in the designer and its program in the script editor at the hit.
    void FindInFilesGoto(const FIND_IN_FILES_RESULT& hit);

    // The forms open now (designed, running or held by scripts) as a collection for scripts: a
    // new object with one reference for the caller.
    IDispatch* GetOpenForms();
    // Returns once the form with the identifier `guid` is no longer running or designed (at once
    // when none is).
    void WaitForClose(const QString& guid);
    // The forms open in the designer now.
    std::vector<CFormDoc*> DesignedForms() const;

    // Whether a file is a form file (its archive starts with the form header); `compiled` tells
    // whether its program is packed.
    static bool IsFormFile(const QString& path, bool* compiled = nullptr);

    // Whether forms may be opened in the designer (the work area's switch), kept in the context.
    static void EnableDesigner();
    static void DisableDesigner();
    static bool IsDesignerEnabled();

private:
    CFormDoc* openInDesigner(const QString& path, bool show);
    CFormDoc* findDesigned(const QString& path) const;
    bool mustRun(const QString& path) const;
    void run(const QString& path, const FORM_PARAMS_INFO* params);

    CLibraryTemplate m_designs;
    bool m_initialized = false;
    CLibraryExit m_exit{[this] { Cleanup(); }};
};

CFormManager* extGetFormManager();
