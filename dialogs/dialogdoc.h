#pragma once
// CDialogDoc: one user dialog. It is the dialog's model (caption, size, font, flags, the
// program text and the ordered item list, stored in a compound file), the script host of the
// dialog's program (named object "Dialog" and one named object per named item), and the
// automation object `Dialog` that scripts drive and whose events they handle (Dialog_OnLoad).
//
// A document is designed, running modally (m_pRunner) or running as a page of a property sheet
// (m_pPageRunner). While it runs, design setters refuse and nothing marks it modified.

#include "base/script/scriptdocument.h"
#include "dialogs/designer/dialogundo.h"
#include "dialogs/items/dialogitem.h"
#include "dialogs/formparams.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CDialogRunner;
class CPropertyPageRunner;
class CDialogRunSite;
class CSummInfo;

// {56CF5F00-4501-11D2-95E1-E6AD8BDFEC49}
inline constexpr GUID IID_IDialog{0x56cf5f00, 0x4501, 0x11d2, {0x95, 0xe1, 0xe6, 0xad, 0x8b, 0xdf, 0xec, 0x49}};
// {56CF5F01-4501-11D2-95E1-E6AD8BDFEC49}
inline constexpr GUID IID_IDialogEvents{0x56cf5f01, 0x4501, 0x11d2, {0x95, 0xe1, 0xe6, 0xad, 0x8b, 0xdf, 0xec, 0x49}};
// {56CF5F02-4501-11D2-95E1-E6AD8BDFEC49}
inline constexpr GUID CLSID_Dialog{0x56cf5f02, 0x4501, 0x11d2, {0x95, 0xe1, 0xe6, 0xad, 0x8b, 0xdf, 0xec, 0x49}};

// The events of a dialog, by their numbers.
enum DialogEvent : DISPID {
    dlgOnLoad = 1,
    dlgOnPopup,
    dlgAfterRecalc,
    dlgBeforeRecalc,
    dlgOnResize,
    dlgCanClose,
    dlgOnHelp,
    dlgOnUser,
    dlgOnFnKey,
    dlgOnWizardNext,
    dlgOnWizardBack,
    dlgOnSetActive,
    dlgOnApply,
    dlgOnKillActive,
    dlgOnWizardFinish,
};

// The two words that start a compiled dialog file.
constexpr DWORD kDialogCompiledMagic = 0x19990326;
constexpr DWORD kDialogCompiledVersion = 0x01000002;

class CDialogDoc : public CScriptDocument {
    DECLARE_SERIAL(CDialogDoc)
public:
    CDialogDoc();
    ~CDialogDoc() override;

    // What the document tells its designer views (UpdateAllViews hints; the item, when one goes
    // with the hint, is m_pHintItem for the length of the call).
    enum Hint : LPARAM {
        HintRedraw = 0,
        HintFont = 2,
        HintSelect = 3,
        HintRedrawAll = 4,
        HintSize = 5,
        HintRenamed = 6,
        HintLeaveTabOrder = 7,
        HintAddSelect = 9,
        HintDeselect = 10,
    };

    std::vector<CDialogItem*> m_items;
    std::vector<CDialogItem*>* m_pItems = &m_items;
    std::vector<std::pair<QString, COleVariant>> m_deferred;
    DWORD m_nFlags = DOC_SHOW_GRID | DOC_SNAP;
    QSize m_sizeGrid{5, 5};
    // The grid steps the designer accepts, in dialog units.
    static constexpr int kMinGridStep = 1;
    static constexpr int kMaxGridStep = 20;
    std::unique_ptr<CSummInfo> m_pSummInfo;
    QString m_strSnapName;
    bool m_bSaveCompiled = false;
    QSize m_size{187, 98};
    QString m_strCaption; // a new dialog's caption in the interface language
    QString m_strFontName = QStringLiteral("MS Shell Dlg");
    int m_nFontSize = 8;
    QString m_strScript;
    FORM_PARAMS_INFO m_params;
    CDialogRunner* m_pRunner = nullptr;
    CPropertyPageRunner* m_pPageRunner = nullptr;
    CCmdTarget* m_pParent = nullptr;
    IDispatch* m_pMap = nullptr;
    QPoint m_ptError;
    // The user stopped the running script at an error: the run ends without asking it again.
    bool m_bScriptStopped = false;
    CDialogUndo m_undo;
    CDialogItem* m_pHintItem = nullptr;
    std::vector<CDialogItem*> m_testCopies;

    // ---- the document ----
    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const QString& path) override;
    BOOL OnSaveDocument(const QString& path) override;
    void DeleteContents() override;
    // Saves a copy under `path`; with `compiled` the program is stored packed. The document's
    // own path stays.
    bool SaveCopy(const QString& path, bool compiled);
    // Writes the document, compiled, into a new sub-storage `name` of a caller's storage.
    bool SaveCompiledToStorage(IStorage* parent, const QString& name);
    // Marks the document modified, except while it runs.
    void SetModified(bool modified = true);
    bool IsRunning() const { return m_pRunner || m_pPageRunner; }
    CDialogRunSite* RunSite() const;

    // ---- the script host ----
    QString GetTopLevelName() override { return QStringLiteral("Dialog"); }
    bool TopLevelMembersAreGlobal() const override { return true; }
    int GetPageCount() override { return 1; }
    void* GetStartItemPosition(int page) override;
    HRESULT GetNextItemAttr(int page, void*& position, ITypeInfo** typeInfo, QString& name, LONG dispIndex) override;
    HRESULT GetNextItemDispID(int page, void*& position, LONG& dispIndex) override;
    BOOL FindItemDispID(const QString& name, LONG& dispIndex) override;
    IDispatch* GetItemDispatch(LONG dispIndex) override;
    void GetGUID(GuidType kind, GUID& guid) override;
    void OnStopScriptError() override;
    void OnGotoScriptError(const QString& contextName, QPoint point) override;
    HRESULT GetTypeLib(LCID lcid, ITypeLib** lib) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    static DispatchMap eventsMap();

    // ---- operations on the items ----
    // The item factory of the designer's creation tools: a new item of the kind at the rectangle,
    // recorded for undo and selected alone; null when nothing was inserted.
    CDialogItem* InsertItem(int kind, const DlgRect& rect);
    // The page key of the first container holding the rectangle, or empty.
    QString GetPageKeyAt(const DlgRect& rect) const;
    // Asks which hosted control to insert (the insert-control dialog); false when cancelled.
    static bool ChooseInsertedControl(GUID& clsid);
    // Takes the place of the insert-control dialog when set (tests that place hosted controls);
    // kept in the context.
    using ChooseControl = std::function<bool(GUID& clsid)>;
    static ChooseControl& ChooseControlHook();
    // A new item of a kind (1-18), or null for any other number.
    static CDialogItem* CreateItemOfKind(int kind);
    void RenumberTabOrder();
    // Tells every view `hint`, with `item` as the hint's object.
    void NotifyViews(LPARAM hint, CDialogItem* item = nullptr);
    // Gives the item with the snapshot's id the snapshot's values; a clone of the values it had
    // (the caller's reference), or null when there is no such item.
    CDialogItem* RestoreItem(const CDialogItem& snapshot);
    void SetTabPosition(CDialogItem* item, int position);
    CDialogItem* FindItemById(const GUID& guid) const;
    CDialogItem* FindItemByRect(const DlgRect& rect) const;
    CDialogItem* FindItemByName(const QString& name) const;
    CDialogItem* ItemAt(QPoint point) const;
    void DetachItem(CDialogItem* item);
    void AttachItem(CDialogItem* item);
    void BringToFront(CDialogItem* item);
    void SendToBack(CDialogItem* item);
    DlgRect GetItemsBounds() const;
    bool OffsetItems(int dx, int dy);
    // Auto-size: the items moved to a margin of 5 units and the dialog fitted around them.
    void AutoSize();
    void UncheckGroupRadios(CDialogItem* radio);
    void ClearParentTab(const QString* key);
    void ShowTabPage(const QString& key, bool shown);
    void InitTabPages();
    bool HasActiveXItem() const;
    void ClearExclusiveFlags(int which);
    void SetParams(const FORM_PARAMS_INFO& params);
    QFont GetFont() const;
    // Dialog units to pixels and back through the running window; unchanged when not running.
    QRect DialogToPixels(const DlgRect& rect) const;
    DlgRect PixelsToDialog(const QRect& rect) const;
    void SetRunToolTip(CDialogItem* item, const QString& text);
    int RunModal();
    void OnDetachWindows();
    // Runs the dialog's recalculation: BeforeRecalc, every item, AfterRecalc.
    void DoRecalc();
    // Runs the queued DeferExec calls, those queued meanwhile included.
    void RunDeferred();

    // ---- the automation interface ----
    IDispatch* GetApplication();
    LONG GetWidth();
    void SetWidth(LONG value);
    LONG GetHeight();
    void SetHeight(LONG value);
    QString GetFontName() { return m_strFontName; }
    void SetFontName(const QString& name);
    LONG GetFontSize() { return m_nFontSize; }
    void SetFontSize(LONG size);
    IDispatch* GetMap();
    QString GetTypeName() { return QStringLiteral("Dialog"); }
    bool GetLockRecalc() { return (m_nFlags & DOC_LOCK_RECALC) != 0; }
    void SetLockRecalc(bool on);
    IDispatch* GetCurrentOperation();
    bool GetResizable() { return (m_nFlags & DOC_RESIZABLE) != 0; }
    void SetResizable(bool on);
    QString GetSnapName() { return m_strSnapName; }
    void SetSnapName(const QString& name);
    QString GetPathNameMember() { return GetPathName(); }
    QString GetFileName();
    bool GetEnabled() { return !(m_nFlags & DOC_DISABLED); }
    void SetEnabled(bool on);
    LONG DoModal();
    LONG Unload(LONG result);
    void ShowPopup(const QString& menu, const COleVariant& x, const COleVariant& y);
    void Recalc() { DoRecalc(); }
    void ResetFocus();
    void FireUserEvent(const COleVariant& kind, const COleVariant& param);
    IDispatch* Control(const QString& name);
    QString GetCaption();
    void SetCaption(const QString& caption);
    IDispatch* GetParent();
    void SetModifiedMember(bool modified);
    void DeferExec(const QString& command, const VARIANT& param);

    // ---- designing (the commands of the designer's frame that the document handles) ----
    // Asks to save a modified dialog; false when the user cancels.
    // Asks to save a modified dialog (the script editor's edits count); false when the user
    // cancels.
    bool SaveModified() override;
    // SaveModified, then the script editor closes.
    bool CanCloseFrame();
    void OnCloseDocument() override;
    // Saves under the document's path (asking for one when it has none); false on failure.
    bool DoFileSave();
    // The file kind of the document (a form keeps its dialog in files of its own): the
    // extension without its dot and the file dialogs' filter, of the source or compiled file.
    virtual QString FileExtension(bool compiled) const;
    virtual QString FileFilter(bool compiled) const;
    // Runs the document from its saved file, as the program will run it.
    virtual void RunSavedFile();
    void OnTestRun();
    void OnChooseFont();
    void OnToggleGrid();
    void OnToggleSnap();
    void OnToggleLock();
    void OnGridSetup();
    void OnAutoSizeCommand();
    void OnCompile();
    void OnShowProgram();
    // The editor at the last script error (m_ptError), posted after a run ended on it.
    void OnGotoError();
    void OnRunFromEditor();
    void OnFileSave();
    void OnFileSaveAs();
    void OnUpdateShowProgram(CCmdUI* ui);
    void OnUpdateToggleGrid(CCmdUI* ui);
    void OnUpdateToggleSnap(CCmdUI* ui);
    void OnUpdateToggleLock(CCmdUI* ui);
    void OnUpdateAutoSize(CCmdUI* ui);
    void OnUpdateFileSave(CCmdUI* ui);
    // The script editor open on the program, or null.
    CDocument* m_pScriptEditor = nullptr;
    // Takes the program from a modified script editor (the document becomes modified).
    void TakeEditorText();
    // Takes the editor's program, then closes the editor: it writes into m_strScript, so it
    // must not outlive the document.
    void CloseScriptEditor();
    // The last resort of a document that goes without being closed: the editor forgets it.
    void DetachScriptEditor();

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The running dialog's default program for a new dialog.
QString DefaultDialogScript();
