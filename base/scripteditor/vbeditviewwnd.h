#pragma once
// The view of a script editor window in the document/view frame: it makes the text widget
// (CVBEditView) and carries out the editor's commands on it: block indent and comment, letter
// case, procedure skeletons, the string editor, find and replace, running the text, opening an
// included module, printing, and the position pane.

#include "platform/ui/docview.h"

class CVBEditDoc;
class CVBEditView;

class CVBEditViewWnd : public CView {
public:
    CVBEditView* Edit() const;
    CVBEditDoc* Doc() const;

    // Runs the text as a module in an engine of its own (with the debugger when it is on).
    void OnRun();
    void OnUpdate(CView* pSender, LPARAM lHint) override;

    // Hints of UpdateAllViews: the whole text was set (caret to the end); go to the handler of
    // the class bar's request, inserting it (2) or not (3).
    static constexpr LPARAM kHintTextSet = 1;
    static constexpr LPARAM kHintGotoHandler = 2;
    static constexpr LPARAM kHintShowHandler = 3;
    // The class bar's request for hints 2 and 3: the head ("Sub Object_Event") and parameters.
    QString m_handlerHead;
    QString m_handlerParams;

protected:
    DECLARE_MESSAGE_MAP()
    QWidget* CreateViewWidget(QWidget* parent) override;

    void OnIndent();
    void OnUnindent();
    void OnComment();
    void OnUncomment();
    void OnLower();
    void OnUpper();
    void OnInsertSub();
    void OnInsertFunction();
    void OnStringEditor();
    void OnOpenInclude();
    void OnFind();
    void OnReplace();
    void OnPrint();
    void OnPrintPreview();
    void OnScriptHelp();
    void OnUpdateOpenInclude(CCmdUI* pCmdUI);
    // Paste is offered while the clipboard holds text.
    void OnUpdatePaste(CCmdUI* pCmdUI);
    void OnUpdateUndo(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    void OnUndo() {}
    void OnUpdateSave(CCmdUI* pCmdUI);
    void OnUpdatePosition(CCmdUI* pCmdUI);
    void OnContextMenu(QPoint global);
    void OnCut();
    void OnCopy();
    void OnPaste();

private:
    QString m_includeName; // the include directive of the caret's line at the last right click
};
