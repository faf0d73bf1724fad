/*
 * Lets scripts read and set the main window's caption, reload the tree, minimize the window and
 * read the work area's title. The calls look up the frame or work area afresh; when there is none,
 * the getters return an empty string and the other methods do nothing. Refresh and Minimize post
 * their messages, so they return before the work is done.
 */
#include "program/shell/vbwindow.h"

#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"
#include "platform/ui/resources.h"

#include <QWidget>

// The objects' descriptions in the type information.
enum : UINT { IDS_MAIN_WINDOW_DOC = 50259 };

namespace {

// {9816547F-C057-11D4-A2F1-0080480180F7}
constexpr GUID IID_IVBWindow{0x9816547f, 0xc057, 0x11d4, {0xa2, 0xf1, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

} // namespace

CVBWindow::CVBWindow()
{
    EnableAutomation();
}

// Built on the first call and then shared by the objects of this class. The numbers 1 to 4 are the
// DISPIDs that clients bind to, so changing one breaks them.
const DispatchMap& CVBWindow::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IVBWindow"), IID_IVBWindow);
        m.setDocumentation(CResources::LoadString(IDS_MAIN_WINDOW_DOC));
        DispatchMapBuilder<CVBWindow>(m)
            .property(u"Caption", 1, &CVBWindow::GetCaption, &CVBWindow::SetCaption)
            .method(u"Refresh", 2, &CVBWindow::Refresh)
            .method(u"Minimize", 3, &CVBWindow::Minimize)
            .readOnly(u"Title", 4, &CVBWindow::GetTitle);
        return m;
    }();
    return map;
}

QString CVBWindow::GetCaption()
{
    CMainFrame* frame = extGetMainFrame();
    return frame && frame->widget() ? frame->widget()->windowTitle() : QString();
}

void CVBWindow::SetCaption(const QString& text)
{
    if (CMainFrame* frame = extGetMainFrame(); frame && frame->widget())
        frame->widget()->setWindowTitle(text);
}

void CVBWindow::Refresh()
{
    // The tree lives in the frame's active view; commands posted to the frame reach it there.
    if (CMainFrame* frame = extGetMainFrame(); frame && frame->GetActiveView())
        frame->PostMessage(WM_COMMAND, ID_TREE_RELOAD);
}

void CVBWindow::Minimize()
{
    if (CMainFrame* frame = extGetMainFrame(); frame && frame->widget())
        frame->PostMessage(WM_SYSCOMMAND, SC_MINIMIZE);
}

QString CVBWindow::GetTitle()
{
    // Comes from the document, so a caption set by a script does not change it.
    CWorkArea* area = extGetWorkArea();
    return area ? area->GetTitle() : QString();
}
