// What the common library keeps for the run (the menu managers by window, the stand-ins of the
// property list's and the menus' dialogs, the custom colours, the themed look) belongs to the
// context: a second context starts as the program does, and an ended one leaves nothing behind.
#include "base/foundation/tests/contextstates.h"
#include "base/properties/propertylist.h"
#include "base/ui/browsefolder.h"
#include "base/ui/lookfeel.h"
#include "base/ui/menumanager.h"
#include "base/ui/tests/uitest.h"
#include "platform/ui/wnd.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A window and the menu managers installed in it, one a context, for as long as the test runs.
struct ManagedWindow {
    QWidget widget;
    CWnd wnd;
    std::vector<std::unique_ptr<CMenuManager>> menus;
    ManagedWindow() { wnd.Attach(&widget); }
    ~ManagedWindow()
    {
        menus.clear();
        wnd.Detach();
    }
};

class LibraryContextTest : public UiTest {
protected:
    ManagedWindow window;
    const std::vector<ContextState> states{
        {"menu manager of a window",
         [this] {
             window.menus.push_back(std::make_unique<CMenuManager>());
             window.menus.back()->Install(&window.wnd);
         },
         [this] { return CMenuManager::FromWindow(window.wnd.m_hWnd) != nullptr; }},
        {"property list's colour dialog", [] { extPropertyDialogs().chooseColor = nullptr; },
         [] { return !extPropertyDialogs().chooseColor; }},
        {"property list's font dialog", [] { extPropertyDialogs().chooseFont = nullptr; },
         [] { return !extPropertyDialogs().chooseFont; }},
        {"property list's picture dialog", [] { extPropertyDialogs().choosePictureFile = nullptr; },
         [] { return !extPropertyDialogs().choosePictureFile; }},
        {"pop-up menu stand-in", [] { AfxSetPopupMenuHook([](QMenu*, QPoint) { return nullptr; }); },
         [] {
             PopupMenuHook previous = AfxSetPopupMenuHook(nullptr);
             const bool set = bool(previous);
             AfxSetPopupMenuHook(std::move(previous));
             return set;
         }},
        {"folder dialog stand-in",
         [] { AfxSetFolderChooserHook([](const QString&, const QString&) { return QString(); }); },
         [] {
             FolderChooserHook previous = AfxSetFolderChooserHook(nullptr);
             const bool set = bool(previous);
             AfxSetFolderChooserHook(std::move(previous));
             return set;
         }},
        {"custom colours", [] { AfxCustomColors()[3] = RGB(1, 2, 3); },
         [] { return AfxCustomColors()[3] != RGB(255, 255, 255); }},
        {"classic look", [] { CThemeHelper::SetAppThemed(FALSE); }, [] { return !CThemeHelper::IsAppThemed(); }},
    };
};

} // namespace

TEST_F(LibraryContextTest, EachContextHasItsOwnState)
{
    ExpectEachContextHasItsOwn(states);
}

TEST_F(LibraryContextTest, AnEndedContextLeavesNothingForTheNext)
{
    ExpectAnEndedContextLeavesNothing(states);
}
