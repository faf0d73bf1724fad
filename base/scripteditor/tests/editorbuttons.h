#pragma once
// The tests of the libraries whose documents own a script editor press the editor's buttons as
// the user does.

#include "platform/ui/docview.h"
#include "platform/ui/resources.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QToolBar>

// Presses the button `id` of the editor's tool bar, then lets what it posts run; false when the
// editor shows no such button or does not enable it.
inline bool PressEditorButton(CDocument* editor, UINT id)
{
    CView* view = editor ? editor->GetFirstView() : nullptr;
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame || !frame->mainWindow())
        return false;
    frame->UpdateToolBars(); // the idle pass before the user's click
    for (QToolBar* bar : frame->mainWindow()->findChildren<QToolBar*>())
        for (QAction* action : bar->actions())
            if (AfxActionId(action) == id && action->isVisible() && action->isEnabled()) {
                action->trigger();
                // The posted command, then what that posts in turn.
                for (int i = 0; i < 10; ++i)
                    QApplication::processEvents();
                return true;
            }
    return false;
}
