#pragma once
// CWorkArea: the document of the open database. One exists for the whole run; databases are
// opened into it and closed out of it. Opening connects the data source with the logon, loads
// the user's rights and access lists, derives the interface masks from them, loads the menu
// actions, points the name redirection at the database and restores the work period; closing
// empties every element cache of the program.

#include "base/script/scriptdocument.h"
#include "outside/cmlib/period.h"
#include "program/shell/reporthash.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/contextwindow.h"

#include <QString>

#include <functional>
#include <vector>

// {47E6080A-DC19-11D1-BC10-0080480180F7}
inline constexpr GUID IID_IWorkarea{0x47e6080a, 0xdc19, 0x11d1, {0xbc, 0x10, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {47E6080B-DC19-11D1-BC10-0080480180F7}
inline constexpr GUID IID_IWorkareaEvents{0x47e6080b, 0xdc19, 0x11d1, {0xbc, 0x10, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {6A07D013-FA94-4715-B9EC-0B97DD328E58}
inline constexpr GUID CLSID_Workarea{0x6a07d013, 0xfa94, 0x4715, {0xb9, 0xec, 0x0b, 0x97, 0xdd, 0x32, 0x8e, 0x58}};

// The object request of message WM_ZEM_GETOBJECT: an element kind and id.
struct CObjectRequest {
    long kind = 0;
    long id = 0;
};

class QComboBox;
class QMenu;

class CWorkArea : public CScriptDocument {
public:
    struct CAction {
        QString text;
        QString action;
        long level = 0;
    };

    CWorkArea();
    ~CWorkArea() override;

    CPeriod m_period;
    CReportHash m_reportHash; // the reports listings have met, by id
    bool m_bOpen = false; // set by the application once an open fully succeeded
    bool m_bShowOnOpen = true;
    bool m_bKeepLayout = false;
    bool m_bNoClosePrompt = false; // the reconnect suppresses the close question
    DWORD m_panels = 0xFFFFFFFF;
    DWORD m_items = 0xFFFFFFFF;
    DWORD m_tabs = 0xFFFFFFFF;
    std::vector<CAction> m_actions;
    IDispatch* m_pMap = nullptr;

    // The work-area module that the post-open step runs: the name of the module the book
    // registers for its work area. The document library installs the look-up (in the context);
    // without it the book has no such module.
    using ModuleLookup = std::function<QString()>;
    static ModuleLookup& WorkareaModuleHook();
    // The configuration updates that an administrator's opening applies (after the access lists,
    // the redirect folders and the own company are known, before the work period). The
    // administrator's area installs it (in the context); without it nothing is updated.
    using ConfigUpdates = std::function<void()>;
    static ConfigUpdates& ConfigUpdatesHook();

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const QString& path) override;
    void OnCloseDocument() override;
    void DeleteContents() override;
    // Asks before the database closes; false cancels the close.
    virtual bool SaveModified();
    void SetTitle(const QString& title) override;
    const std::vector<ACCEL>* GetDefaultAccelerator() override;

    // The post-open step (commands 30770 and 30771).
    void OnWorkareaLoaded();
    // Empties the caches of the open database (the close's own step).
    void ReleaseCaches();
    bool IsDatabaseOpen() const;

    // The work-period commands and the allowed-period check after a change.
    void SetWorkPeriod(UINT command);
    bool IsWorkPeriodChecked(UINT command) const;
    QString WorkPeriodItemText(UINT command) const;
    void CheckAllowedPeriod();

    // The element requests of the main frame's messages.
    LRESULT GetObjectRequest(WPARAM wParam, LPARAM lParam);
    LRESULT GetTextRequest(WPARAM wParam, LPARAM lParam);

    // Fires the work area's script events (workareaevents.cpp). Kinds are ElementTypes: the
    // script sees them as its automation kinds (ElementType + 1). An event whose handler sets
    // Lock vetoes what it announces; without a script nothing is vetoed.
    void FireOnLoad();
    void FireQueryUI();
    void FireBeforeClose();
    void FireOnTimer();
    // True when the property sheet may be shown (etDatabase: the database's own sheet).
    bool FireOnProperties(long type, long id);
    void FireAfterCreate(long type, long id);
    void FireOnChanged(long type, long id);
    // True when the element may be deleted.
    bool FireCanDelete(long type, long id);
    void FireAfterDelete(long type, long id);
    void FireOnDragDrop(long type, long dragId, long dropId);
    bool FireCanToTrash(long docId);
    void FireOnToBinder(long docId, long binderId);
    void FireOnToFolder(long docId, long folderId);
    void FireOnPopup(long command);
    // The all-tasks menu text: `text` unchanged unless the script gave a non-empty one.
    void FireOnAllTasksMenu(long type, long id, QString& text);
    // True when the sheet of the attached external file may be shown.
    bool FireOnProperties2(long id, long extId);
    // True when the report may run.
    bool FireOnReportStart(long type, long id, short repKind, long repId);
    // Fired only when (type, id) differ from the pair fired last.
    void FireOnSiteChanged(long type, long id);
    void FireOnShowTrans(long docId, bool journal, bool& readOnly, bool& lock);
    void FireOnTemplateScriptChanged(long templateId);
    // True when the document's links may be edited.
    bool FireOnDocLinks(long docId);
    void FireOnMyCompanyChanged();
    // The address the script gives for the element's web tab (may be empty).
    QString FireOnShowWebTab(long type, long id);
    void FireOnProtectedPeriodChanged();
    // True when the element search dialog may open.
    bool FireOnFindElement(long type);

    // The report kind of a standard report's script name (any case); -1 for an unknown name.
    static long StandardReportKind(const QString& name);

    // Fills the menu with the user menu actions (commands 5000 and on, nested by their levels);
    // the number of actions, 0 with none or when the levels do not make a menu (said to the user).
    int FillActionsMenu(QMenu* menu);

    // Script documents: the work area is "Workarea".
    QString GetTopLevelName() override { return QStringLiteral("Workarea"); }
    void GetGUID(GuidType kind, GUID& guid) override;
    // The script editor's objects: the work area alone (its views know nothing of scripts).
    void FillMembersList(QComboBox* combo) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    // The shell's members and those the areas registered in the context (workareamembers.h).
    static const DispatchMap& dispatchMap();
    HRESULT GetTypeLib(LCID lcid, ITypeLib** pp) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnPeriodCommand(UINT id);
    void OnUpdatePeriod(CCmdUI* pCmdUI);
    void OnBrowsePeriod();
    void OnUpdateIndicatorPeriod(CCmdUI* pCmdUI);
    void OnLoadedCommand() { OnWorkareaLoaded(); }
    void OnMenuAction(UINT id);
    // The script editor of the work-area module ran or saved it: offers to open the book again
    // so that the module takes effect.
    void OnReconnect();

private:
    // After a change of the work period by command: the allowed-period check, and the open
    // document lists read anew.
    void periodChanged();
    // The pair OnSiteChanged fired last.
    long m_siteType = -1;
    long m_siteId = -1;
    // Fires an event whose by-reference VARIANT at `lockIndex` starts false; its value after.
    bool fireLock(DISPID id, std::vector<VARIANT> args, size_t lockIndex);

    // ---- automation members of IWorkarea (workareaauto.cpp) ----
    IDispatch* GetApplication();
    IDispatch* GetPeriodDisp();
    IUnknown* GetDao();
    IDispatch* GetMapDisp();
    IDispatch* GetSite();
    template <long Type>
    IDispatch* GetCollection();
    IDispatch* GetAdoConnection();
    IDispatch* GetMyCompany();
    QString GetVersion();
    IDispatch* GetWindow();
    LONG GetDefPlanID();
    void SetDefPlanID(LONG id);
    LONG GetDefCurID() { return 1; }
    QString GetDBUser();
    COleVariant GetUserGroups();
    void OpenDatabase(const QString& fileName, const COleVariant& flags);
    bool BeginTrans();
    bool CommitTrans();
    bool Rollback();
    IDispatch* CreateReport(const QString& name);
    QString GetAccCode(LONG id);
    COleCurrency GetCurRate(LONG curId, const COleVariant& rateId, const COleVariant& date);
    void SetCurRate(LONG curId, LONG rateId, COleDateTime date, COleCurrency value);
    bool MoveTo(SHORT kind, LONG id, LONG to);
    LONG GetAccID(const QString& code, const COleVariant& plan);
    IDispatch* Like(SHORT kind, const QString& what, const COleVariant& mode, const COleVariant& like);
    bool MoveDocTo(LONG id, LONG folder);
    IDispatch* FindGUID(SHORT kind, const QString& guid);
    bool RemoveElem(SHORT kind, LONG id);
    bool IsUsrRightSet(SHORT right);
    bool RemoveOperation(LONG id, const COleVariant& flags);
    bool RestoreOperation(LONG id);
    template <long Type>
    IDispatch* GetElement(LONG id);
    COleVariant GetUserParam(const QString& name);
    void SetUserParam(const QString& name, const COleVariant& value);
    IDispatch* ElementFinder(SHORT kind, const COleVariant& extra);
    void ShowInterface(const COleVariant& flags);
    bool GetIsDatabaseOpen() { return IsDatabaseOpen(); }
    void CloseDatabaseMember();
    IDispatch* GetAssistant();
    bool SetTimerMember(LONG elapsed);
    bool OpenDatabase2(const QString& fileName, const COleVariant& connStr, const COleVariant& flags);
    IDispatch* GetMyCompanies();
    void SetMyCompany(LONG id);
    COleVariant Invoke(const QString& name, const COleVariant& a1, const COleVariant& a2, const COleVariant& a3,
                       const COleVariant& a4, const COleVariant& a5, const COleVariant& a6, const COleVariant& a7,
                       const COleVariant& a8);
    void RefreshPeriod();
    IDispatch* RepElem(LONG id);
    bool IsCmnRightEnabled(SHORT kind, LONG right);
    bool SetDocXStatus(LONG id, const QString& status);
    QString GetFileName();
    QString GetPathNameMember() { return GetPathName(); }
    void DeferExec(const QString& command, const COleVariant& param);
    LONG GetAccIdOld(const QString& code, const COleVariant& plan);
    IDispatch* EmptyElement(LONG kind);

    bool openSteps(const QString& path);
    void loadMasks();
    void loadMenuActions();

    ContextWindow<CWorkArea> m_named;
};

CWorkArea* extGetWorkArea();
