#pragma once
// The script editors of the process: every other part of the system opens, finds, saves and
// closes editor windows through this manager. An editor shows a module file, an owner's module
// file, an owner's script text, or a keyed script (the script of an operation template).

#include "base/ui/libraryexit.h"
#include "base/ui/librarytemplate.h"

#include <QRect>
#include <QString>

class CVBEditDoc;
class FIND_IN_FILES;
struct FIND_IN_FILES_RESULT;

class CVBEditManager {
public:
    CVBEditManager();
    virtual ~CVBEditManager();

    void Initialize() {}
    // Closes every editor without asking and drops the template.
    void Cleanup() { m_editors.Cleanup(); }
    // Asks each modified editor to save; false when the user cancels.
    bool SaveAllModified() { return m_editors.SaveAllModified(); }
    // SaveAllModified, then closes every editor; true when none is left.
    bool CloseAllOwned() { return m_editors.CloseAllOwned(); }

    // Opens or activates an editor (null on failure): with neither owner nor text, the module
    // file `name` (a new untitled module for an empty name); with owner and text, the owner's
    // text; with owner and name, the owner's module file. Bound editors are kept in `editor`.
    CDocument* OpenEditor(const QString& name, CDocument*& editor, CDocument* owner, QString* text, int show,
                          const QRect* rect);
    // The same for an existing module; a compiled module or a project item is run instead
    // (null).
    CDocument* OpenEditorExists(const QString& name, CDocument*& editor, CDocument* owner, QString* text, int show,
                                const QRect* rect);
    // The editor of a keyed script.
    CDocument* OpenEditor2(long key, const QString& text, const QString& title, const QString& frameTitle, int show);
    // Closes an editor (as its window's Close would) and clears the pointer.
    void CloseEditor(CDocument*& editor);
    // Closes the editors of a key, saving a modified one through the main window first.
    void CloseEditor2(long key);
    bool IsEditorOpened(CDocument* doc);
    // For a modified open editor: its SaveModified (an owner's text goes back to the owner).
    bool GetScriptTextIfChanged(CDocument* doc);

    // Searches one script module. A name the redirection cannot resolve goes to OnItemNotFound;
    // a module stored packed is not searched.
    void FindInFiles(const QString& moduleName, FIND_IN_FILES& search);
    // Opens the hit's module and selects the hit (posted to the editor; the hit must live until
    // then).
    void FindInFilesGoto(const FIND_IN_FILES_RESULT& hit);
    // Selects the hit in an editor that is already open (a dialog's or form's program).
    static void GotoHitIn(CDocument* editor, const FIND_IN_FILES_RESULT& hit);
    // Puts an open editor's caret at a line and column (both from 0) and brings its window to
    // the top: where a script error was.
    static void GotoPosition(CDocument* editor, int line, int column);

    CDocTemplate* Template() const { return m_editors.Find(); }
    // True when the path is a compiled module: a project item, any module while the program
    // works from a project file, or a file that begins with the code-file magic.
    static bool IsCompiledModule(const QString& path);

private:
    CVBEditDoc* FindEditor(const CDocument* doc) const;
    CVBEditDoc* FindByPath(const QString& path) const;
    CDocument* OpenFileEditor(const QString& name, int show, int mode, bool newText);
    CDocument* OpenBoundEditor(const QString& name, CDocument* owner, QString* text, int show, const QRect* rect);
    static void Activate(CVBEditDoc* doc);

    CLibraryTemplate m_editors;
    CLibraryExit m_exit{[this] { Cleanup(); }};
};

CVBEditManager* extGetScriptEditManager();
