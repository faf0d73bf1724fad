#pragma once
// The project window: a frame of its own where the designer of a book organises its project
// items (the tree of forms, dialogs, sheets and modules) with commands to create, open, add,
// rename, delete and inspect them and to bind the work-area module; it writes the project file
// and searches a text through every item, listing the hits in its result bar. At most one is
// open; it keeps its place under "ProjectPos".

#include "base/controls/flatbars.h"
#include "base/controls/sizingbar.h"
#include "base/foundation/commandids.h"
#include "base/ui/menumanager.h"
#include "base/ui/singleframe.h"
#include "program/templates/findinfilesproject.h"
#include "program/templates/projecttree.h"
#include "program/shell/ids.h"

class CFormItem;

enum : UINT {
    ID_PROJECT_NEW = 30600,
    ID_PROJECT_OPEN_FILE = 30601,
    ID_PROJECT_NEW_FORM = 30602,
    ID_PROJECT_NEW_DIALOG = 30603,
    ID_PROJECT_NEW_SHEET = 30604,
    ID_PROJECT_NEW_MODULE = 30605,
    ID_PROJECT_ADD_FILES = 30982,
    ID_PROJECT_DELETE = 30983,
    ID_PROJECT_WORKAREA_MODULE = 30998,
    ID_PROJECT_WRITE_FILE = 31072,
    ID_PROJECT_FIND = 31009,
    ID_PROJECT_GOTO = 31074,
    ID_PROJECT_CLEAR_RESULTS = 31075,
    ID_PROJECT_HIDE_RESULTS = 31076,
    ID_PROJECT_RESULTS = 31077,
    ID_PROJECT_ADDIN_SECURITY = 31078,
    ID_PROJECT_NO_ACTION = 31079,
    // 31082 is ID_USERS_DIALOG (program/shell/ids.h), which program/admin carries out when no
    // add-in takes it.
    ID_PROJECT_ADDIN_ROLES = 31083,
    // 31084 between them is ID_COMMON_RIGHTS (program/shell/ids.h), which program/admin carries out.
    ID_PROJECT_ADDIN_SECURITY_LOG = 31085,

    IDR_PROJECT_FRAME = 163, // also the title's string
    IDR_PROJECT_FRAME_ACL = 165, // with the rights commands
    IDR_PROJECT_BAR = 17018,
    IDR_PROJECT_BAR_ACL = 17020,
    IDR_PROJECT_TREE_MENU = 810, // 0 root, 1-4 groups, 5 item, 6 open drop-down, 7 module
    IDR_PROJECT_NEW_MENU = 806, // sub-menu 3: the kinds of new items
    IDR_PROJECT_RESULT_MENU = 816, // sub-menu 0: the result bar

    IDS_PROJECT_CONFIRM_BIND = 28043,
    IDS_PROJECT_CONFIRM_UNBIND = 28080,
    IDS_PROJECT_CONFIRM_DELETE = 28220,
    IDS_PROJECT_CONFIRM_DELETE_WA = 28224,
};

class CProjectWindow : public CSingleFrameWnd {
public:
    // Opens the window, or brings the open one (kept in `slot`) to the top; the window empties
    // the slot when it closes.
    static CProjectWindow* Open(CProjectWindow*& slot);

    CProjectTree& Tree() { return m_tree; }
    CResultBar& Results() { return m_results; }
    FIND_IN_FILES_PROJECT& Search() { return m_search; }
    CFlatToolBar& ToolBar() { return m_toolBar; }
    UINT LastNewCommand() const { return m_lastNew; }

    // Registers the files as items of their groups by extension (others are ignored); a file's
    // name is its full path when `fullPaths`, else its name with extension. Answers how many
    // were added.
    int AddFiles(const QStringList& paths, bool fullPaths);
    // Deletes the selected item from the project after the user confirms (the file stays).
    void DeleteSelected();
    // Binds the selected module to the work area, or unbinds the work-area module.
    void ToggleWorkareaModule();
    // Writes the project file `path` from every item.
    bool WriteProject(const QString& path);
    // Searches as the find-in-files dialog was answered, writing to the result bar.
    void RunSearch(const QString& description, const QString& pattern, bool matchCase, bool wholeWord,
                   const FIND_IN_FILES_PROJECT::Kinds& kinds);
    // Opens a file of a project kind by the end of its name; the opened document or null.
    static CDocument* OpenProjectFile(const QString& path);

    // The tree takes the user-interface font that changed.
    void OnUIFontChanged();

    // Commands of the main window's registry (the menu actions, the common rights) work here too.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    // None while a name is edited: Delete, F2 and the rest reach the edit box.
    const std::vector<ACCEL>* GetDefaultAccelerator() override;

protected:
    CProjectWindow();
    DECLARE_MESSAGE_MAP()
    void OnCreateFrame() override;
    bool PreQtEvent(QEvent* event) override;

    void OnNew();
    void OnNewKind(UINT id);
    void OnOpenFile();
    void OnAddFiles();
    void OnDelete() { DeleteSelected(); }
    void OnRename();
    void OnProperties();
    void OnWorkareaModule() { ToggleWorkareaModule(); }
    void OnOpenItem();
    void OnWriteProject();
    void OnRefresh() { m_tree.Build(); }
    void OnFind();
    void OnGoto();
    void OnClearResults();
    void OnHideResults();
    void OnToggleResults();
    void OnAddinCommand(UINT id);
    void OnNoAction() {}
    void OnMainWindowCommand(UINT id);
    void OnCloseWindow();
    void OnRecentFile(UINT id);
    void OnUpdateItemCommand(CCmdUI* ui);
    void OnUpdateWorkareaModule(CCmdUI* ui);
    void OnUpdateRightsCommand(CCmdUI* ui);
    void OnUpdateGoto(CCmdUI* ui);
    void OnUpdateClearResults(CCmdUI* ui);
    void OnUpdateResults(CCmdUI* ui);
    void OnUpdatePropertyBar(CCmdUI* ui);
    void OnUpdateRecentFile(CCmdUI* ui);

private:
    void showContextMenu(QPoint at);
    void showResultMenu(QPoint at);
    void fillDropDown(UINT command, class QMenu* menu);
    void prepareMenu(class QMenu* menu);
    void writeResult(const QString& line, DWORD data);

    CProjectWindow** m_slot = nullptr;
    bool m_rights = false; // rights editing available when the window was made
    CFlatToolBar m_toolBar;
    CResultBar m_results;
    CProjectTree m_tree;
    CMenuManager m_menuImages;
    FIND_IN_FILES_PROJECT m_search;
    UINT m_lastNew = ID_PROJECT_NEW_FORM;
    int m_firstNewImage = 0;
};

// Gives the main window its project-window command (30954), for those who may design.
void RegisterProjectWindow();
