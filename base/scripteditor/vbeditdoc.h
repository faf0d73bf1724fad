#pragma once
// The document of one script editor window. It keeps no text of its own: the text and its
// modified state are the view's. Its binding decides where the text goes when it is saved: a
// module file, an owner's module file (the owner is told), an owner's text object (copied back
// silently), or a keyed script (saved by the main window).

#include "platform/ui/docview.h"

class CVBEditView;

class CVBEditDoc : public CDocument {
public:
    CVBEditDoc() = default;

    CDocument* m_pOwner = nullptr; // the document whose script this is, or null
    QString* m_pOwnerText = nullptr; // the owner's text object (owner's-text editors)
    LONG m_nKey = 0; // the caller's key of a keyed script

    bool IsOwnerText() const { return m_pOwnerText != nullptr; }
    bool IsKeyed() const { return m_nKey != 0 && !m_pOwner; }
    CVBEditView* EditView() const;
    QString Text() const;
    // Puts a text into the view, coloured, and clears the modified state.
    void SetText(const QString& text);

    bool IsTextModified() const;
    void SetTextModified(bool modified);
    // Asked before the editor closes and before its text is used: false when the user cancels.
    bool SaveModified() override;

    // Reads and writes a module file as windows-1251 text (line ends as LF in the view).
    BOOL OnOpenDocument(const QString& path) override;
    BOOL OnSaveDocument(const QString& path) override;

    // The commands of the document.
    void OnFileSave();
    void OnFileSaveAs();
    void OnOwnerCommand();
    void OnObjectBrowser();
    void OnSaveCompiled();
    // The context name of runs and breakpoints: the module's path, or "Без имени".
    QString ContextName() const;

protected:
    DECLARE_MESSAGE_MAP()
    void OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

private:
    bool SaveKeyed();
    // Save or Save As of a module file; asks for a name when there is none or `ask` is set.
    bool SaveFile(bool ask);
    void TellOwnerSaved();
};

// Writes a text as a packed code file (magic, version, lengths, the packed bytes) at the path,
// creating or replacing it. A failure is reported and gives false.
bool extSaveCompiledFile(const QString& path, const QString& text);
