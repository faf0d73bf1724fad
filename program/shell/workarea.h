#pragma once
// CWorkArea: the document of the open database. One exists for the whole run; databases are
// opened into it and closed out of it. Opening connects the data source with the logon, loads
// the user's rights and access lists, derives the interface masks from them, loads the menu
// actions, points the name redirection at the database and restores the work period; closing
// empties every element cache of the program.

#include "base/script/scriptdocument.h"
#include "outside/cmlib/period.h"

#include <QString>

#include <functional>
#include <vector>

// The object request of message 0x4A1: an element kind and id.
struct CObjectRequest {
    long kind = 0;
    long id = 0;
};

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
    bool m_bOpen = false;         // set by the application once an open fully succeeded
    bool m_bShowOnOpen = true;
    bool m_bKeepLayout = false;
    bool m_bNoClosePrompt = false; // the reconnect suppresses the close question
    DWORD m_panels = 0xFFFFFFFF;
    DWORD m_items = 0xFFFFFFFF;
    DWORD m_tabs = 0xFFFFFFFF;
    std::vector<CAction> m_actions;
    IDispatch* m_pMap = nullptr;

    // The work-area module that the post-open step runs: the name of the module the book
    // registers for its work area. The document library installs the look-up; without it the
    // book has no such module.
    static inline std::function<QString()> s_workareaModule;
    // The configuration updates that an administrator's opening applies (after the access lists,
    // the redirect folders and the own company are known, before the work period). The
    // administrator's area installs it; without it nothing is updated.
    static inline std::function<void()> s_configUpdates;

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

    // Fires the work area's script events.
    void FireOnLoad();
    void FireQueryUI();
    void FireBeforeClose();
    void FireOnTimer();

    // Script documents: the work area is "Workarea".
    QString GetTopLevelName() override { return QStringLiteral("Workarea"); }
    void GetGUID(GuidType kind, GUID& guid) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    HRESULT GetTypeLib(LCID lcid, ITypeLib** pp) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnPeriodCommand(UINT id);
    void OnUpdatePeriod(CCmdUI* pCmdUI);
    void OnBrowsePeriod();
    void OnUpdateIndicatorPeriod(CCmdUI* pCmdUI);
    void OnLoadedCommand() { OnWorkareaLoaded(); }

private:
    bool openSteps(const QString& path);
    void loadMasks();
    void loadMenuActions();
};

CWorkArea* extGetWorkArea();
