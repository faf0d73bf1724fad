#pragma once
// CSheetDoc: the sheet book. It owns the pages, the default cell font, the font and interior
// tables that cells point into, the VBScript program with its start parameter and the summary
// information; it is the script host whose named items are the pages, the automation object
// ShtBook its script sees, and the document of a sheet frame. Run and edit modes, the book's
// commands and its stored form live here too.

#include "base/foundation/commandids.h"
#include "base/script/scriptdocument.h"
#include "base/storage/summinfo.h"
#include "sheets/cell.h"
#include "sheets/sheetundo.h"
#include "sheets/userbuttons.h"

#include <QRect>

#include <map>
#include <memory>
#include <vector>

class CSheetPage;

// The standard background colours 0..3 (IBook StdBackColor 1..4).
COLORREF SheetStdColor(int index);
// A cell number pattern from one of the application's sum, quantity or price formats.
CPattern SheetPatternFromFormat(DWORD code);

// Commands of the book.
enum : UINT {
    ID_SHEET_LEAVE_EDIT = 34000,
    ID_SHEET_ENTER_EDIT = 34001,
    ID_SHEET_HEADINGS = 34020,
    ID_SHEET_RUN = 34022,
    ID_SHEET_SHOW_EDIT = 34023,
    ID_SHEET_REQUERY = 34029,
    ID_SHEET_AUTOFIT = 34039,
    ID_SHEET_RECALC = 34046,
    ID_SHEET_WHATTHIS = 34055,
    ID_SHEET_RUN_HIDDEN = 34058,
    ID_SHEET_RESTART = 33256,
    ID_SHEET_RERUN = 33283,
    ID_SHEET_TO_EXCEL = 34002,
    ID_SHEET_SAVE_HTML = 34065,
    ID_SHEET_SCRIPT = 34021,
    ID_SHEET_GOTO_ERROR = 34051,
    ID_SHEET_SAVE_COMPILED = 34059,
    // Their prompts name the dialogs they open too.
    ID_PAGE_SETUP = 34052,
    ID_PICTURE_INSERT = 34062,
    ID_PICTURE_DELETE = 34063,
    ID_PICTURE_PROPERTIES = 34064,
    // The cell format dialog, and the same dialog opened on its font page.
    ID_FORMAT_CELLS = 34034,
    ID_FONT_DIALOG = 34053,
    // The class library's edit command that only the book handles (the shared edit, print and
    // save commands are in base/foundation/commandids.h).
    ID_EDIT_REPEAT = 57640,
};

// Events of the book (IBookEvents).
enum : DISPID {
    kEvOnLoad = 1,
    kEvOnBarDropDown = 2,
    kEvOnBarClick = 3,
    kEvOnPopup = 4,
    kEvOnUser = 5,
    kEvOnActivate = 6,
    kEvBeforePrint = 7,
    kEvAfterPrint = 8,
    kEvOnPeriodClick = 9,
    kEvOnRequery = 10,
    kEvOnWhatThis = 11,
    kEvAfterRecalc = 12,
    kEvBeforeRecalc = 13,
    kEvOnTranslate = 14,
    kEvCanClose = 15,
    kEvOnToExcel = 16,
};

// String resources of the library.
enum : UINT {
    IDS_SHEET_EMPTYNAME = 10200,
    IDS_SHEET_EDITONLY = 10201,
    IDS_SHEET_NAMEUSED = 10202,
    IDS_SHEET_NOSHEET = 10203,
    IDS_SHEET_MENU_SYNTAX = 10204,
    IDS_SHEET_MENU = 10205,
    IDS_SHEET_PROCFAIL = 10206,
    IDS_SHEET_PAGECAPTION = 42002,
    IDS_SHEET_REMOVEPAGE = 45801,
    IDS_SHEET_BAD_CELL = 45802, // a cell address that does not parse
    IDS_SHEET_NOTFOUND = 45803,
    IDS_SHEET_SCRIPT_CHANGED = 45804,
    IDS_SHEET_READONLY = 45805,
    IDS_SHEET_OPENHTML = 45807,
    IDS_SHEET_NOMEMORY = 45604,
    IDS_SHEET_UNTITLED = 49010,
    IDS_SHEET_FILES = 49011,
    IDS_SHEET_COMPILED_FILES = 49012,
    IDS_SHEET_HTML_FILES = 49013,
    IDS_SHEET_SUM = 49014,
    IDS_SHEET_TAB_PREFIX = 49015,
    IDS_SHEET_BUTTON_DROPDOWN = 49016,
    IDS_SHEET_BUTTON_CAPTION = 49017,
    IDS_SHEET_BUTTON_TIP = 49018,
    IDS_SHEET_BUTTON_TAG = 49019,
    IDS_SHEET_BUTTON_MENU = 49020,
    IDS_SHEET_BUTTON_COMMAND = 49021,
    IDS_SHEET_NO_FILL = 49022,
    IDS_SHEET_NO_FILL_TIP = 49023,
    IDS_SHEET_PICTURE_BROWSE = 49024,
    IDS_SHEET_PICTURE_BEHIND = 49025,
    IDS_SHEET_PICTURE_FILE = 49026,
    IDS_SHEET_PICTURE_WIDTH = 49027,
    IDS_SHEET_PICTURE_HEIGHT = 49028,
    IDS_SHEET_PICTURE_FILES = 49029,
    IDS_SHEET_PRINT_MM = 49030,
    IDS_SHEET_PRINT_PORTRAIT = 49031,
    IDS_SHEET_PRINT_LANDSCAPE = 49032,
    IDS_SHEET_PRINT_FIT = 49033,
    IDS_SHEET_PRINT_LEFT = 49034,
    IDS_SHEET_PRINT_TOP = 49035,
    IDS_SHEET_PRINT_RIGHT = 49036,
    IDS_SHEET_PRINT_BOTTOM = 49037,
    IDS_SHEET_PRINT_HEADER = 49038,
    IDS_SHEET_PRINT_DISTANCE = 49039,
    IDS_SHEET_PRINT_FOOTER = 49040,
    IDS_SHEET_PRINT_TITLES = 49041,
    // Help strings of the sheets' automation objects in their type information.
    IDS_SHEET_HELP_BUTTON_CAPTION = 49860,
    IDS_SHEET_HELP_BUTTON_TIP = 49861,
    IDS_SHEET_HELP_BUTTON_TAG = 49862,
    IDS_SHEET_HELP_BUTTON_DROPDOWN = 49863,
    IDS_SHEET_HELP_BUTTON_MENU = 49864,
    IDS_SHEET_HELP_BAR_ITEM = 49865,
    IDS_SHEET_HELP_BAR_COUNT = 49866,
    IDS_SHEET_HELP_BAR_VISIBLE = 49867,
    IDS_SHEET_HELP_BUTTON_ENABLED = 49868,
    IDS_SHEET_HELP_BUTTON_VISIBLE = 49869,
    IDS_SHEET_HELP_BUTTON_COMMAND = 49870,
    IDS_SHEET_HELP_LINE_STYLES = 49871,
    IDS_SHEET_HELP_BORDER_TYPES = 49872,
    IDS_SHEET_HELP_ORIENTATIONS = 49873,
    IDS_SHEET_HELP_BOOK = 49874,
    IDS_SHEET_HELP_SHEET = 49875,
    IDS_SHEET_HELP_RANGE = 49876,
};

class CSheetDoc : public CScriptDocument {
    DECLARE_SERIAL(CSheetDoc)
public:
    CSheetDoc();
    ~CSheetDoc() override;

    // ---- fields ----
    std::vector<CSheetPage*> m_pages;
    int m_nCurrentPage = 0;
    bool m_bCompileOnSave = false;
    COleVariant m_startParam;
    QString m_strPeriodText;
    int m_nButtonFlags = 0;
    COLORREF m_linkColour = 0xFFFFFFFF;
    bool m_bEditMode = false;
    bool m_bReadOnlyCells = true;
    bool m_bPreTranslate = false;
    bool m_bLockRecalc = false;
    QString m_strScript;
    std::unique_ptr<CSummInfo> m_summary;
    CCharFormat m_defaultFont;
    std::map<WORD, CCharFormat> m_fonts;
    std::map<WORD, CInterior> m_interiors;
    CSheetUndo m_undo;
    // The book's own tool bar of user buttons.
    CUserButtonBar m_buttonBar{this};
    // The bar's automation object while a script holds it (no reference: it holds the book).
    class CUserBarAuto* m_pToolbarAuto = nullptr;
    // The book was read in its compiled form: its script is not shown nor edited.
    bool IsCompiled() const { return m_bPackedCode; }

    // ---- pages ----
    CSheetPage* GetCurrentPage() const;
    CSheetPage* AddPage(int position, const QString& caption);
    QString MakePageName(int position) const;
    CSheetPage* FindPage(const QString& name) const;
    int GetPageIndex(const CSheetPage* page) const;
    bool RemovePage(int index, bool confirm);
    void MovePage(int from, int to);
    void SetCurrentPage(int index);
    void ActivatePage(CSheetPage* page);
    QString PageCaption(int number) const;
    // Header texts of a column and a row (column letters, the row's number from 1).
    virtual QString TopHeaderText(int column) const;
    virtual QString LeftHeaderText(int row) const;
    void RefreshTabs();

    // ---- cells from program code (a derived book fills its report sheet) ----
    // Cells are (row, column) from 0 on the current page and are made where missing; blocks
    // are rectangles of cells. Only the members that say so redraw or mark the book modified.
    void SetCellText(int row, int column, const QString& text);
    void SetCellTextAndTip(int row, int column, const QString& text, const QString& tip);
    void SetCellCurrency(int row, int column, const COleCurrency& amount)
    {
        SetCellMoney(row, column, amount, m_moneyPattern, false);
    }
    void SetCellCurrencyAlt(int row, int column, const COleCurrency& amount)
    {
        SetCellMoney(row, column, amount, m_altMoneyPattern, false);
    }
    // A zero amount makes no cell.
    void SetCellCurrencyQ(int row, int column, const COleCurrency& amount)
    {
        SetCellMoney(row, column, amount, m_qtyPattern, true);
    }
    void SetCellCurrencyP(int row, int column, const COleCurrency& amount)
    {
        SetCellMoney(row, column, amount, m_pricePattern, true);
    }
    bool SetCellCurrencyNoZero(int row, int column, const COleCurrency& amount);
    void SetCellDate(int row, int column, const COleDateTime& date);
    void SetCellWrap(int row, int column);
    void SetCellCenter(int row, int column) { SetParaFormat(QRect(column, row, 1, 1), 3); }
    void SetCellRight(int row, int column) { SetParaFormat(QRect(column, row, 1, 1), 2); }
    // 1 left, 2 right, 3 centre, 4 toggles wrapping; redraws and marks modified.
    void SetParaFormat(const QRect& cells, UINT code);
    void SetAlign(const QRect& cells, int horizontal, int vertical, bool wrap);
    // Adds the effects among bold 1, italic 2 and underline 4 (never clears one); fits the row.
    void SetCellFontEffects(int row, int column, UINT effects);
    // The request's attributes (its mask) on every cell of the current page's block, then the
    // block's rows fitted to their new text.
    void ApplyFontToRect(const QRect& cells, const CCharFormat& request);
    void SetCellBold(int row, int column) { SetCellFontEffects(row, column, 1); }
    // The cell's font at `size` points with `effects` added; fits the row.
    void SetCellTextEffects(int row, int column, int size, UINT effects);
    void SetBkColor(const QRect& cells, COLORREF colour, bool undo);
    void SetTxtColor(const QRect& cells, COLORREF colour, bool undo);
    void SetStdBkColor(const QRect& cells, int index) { SetBkColor(cells, SheetStdColor(index), false); }
    // The given border lines in light grey.
    void SetBorder(const QRect& cells, DWORD flags);
    void JoinCells(QPoint topLeft, QSize size);
    // Splits the merged block whose first cell is at (column, row); nothing for another cell.
    void SplitCells(int column, int row);
    // The number patterns those setters give: the money, alternative money, quantity and price
    // patterns, from the application's formats when the book is made.
    CPattern m_moneyPattern, m_altMoneyPattern, m_qtyPattern, m_pricePattern;

    // ---- style tables ----
    WORD AddFontFormat(const CCharFormat& format);
    WORD AddInterior(const CInterior& interior);
    const CCharFormat& GetFontFormat(WORD key) const; // the default font for none
    const CInterior* GetInterior(WORD key) const; // null for none
    const CCharFormat& GetCellFont(int column, int row) const;

    // ---- modes, running and events ----
    void OnRunScript(bool switchFrame, bool show);
    void EnterEditMode();
    void LeaveEditMode();
    void Recalculate();
    void SetModifiedFlag(BOOL modified = TRUE);
    // The script editor's changed text becomes the book's script; false when there was none.
    bool TakeOverEditorText();
    // A running book whose script was changed in the editor takes it over and restarts (with a
    // message when `tell`); nothing in edit mode.
    void RestartIfScriptChanged(bool tell);
    // The user went back from the script editor (its command 33255): the designer's book is
    // brought to the top and runs; a running book takes over a changed script and restarts.
    void ReturnFromEditor();
    // Called after the mode changed: the designer hides the frame's help bar.
    virtual void OnModeChanged();
    // The script editor on the book's script (designer only), or at the last script error.
    void OpenScriptEditor(bool atError);
    // Closes the editor on the book's script (its changed text becomes the book's first), so
    // that no editor outlives the book it writes into.
    void CloseScriptEditor();
    // A compiled copy under a name the user picks; the window then closes.
    void SaveCompiledAs();
    // The editor bound to the book's script while it is open.
    CDocument* m_pScriptEditor = nullptr;
    // Where the last script error was (the editor goes there).
    int m_nErrorLine = 0;
    int m_nErrorColumn = 0;
    // Runs one of the book's commands (see the ids above); false for an unknown one.
    bool RunCommand(UINT id);
    // Whether RunCommand carries out the id, so that menus and bars offer it.
    static bool IsBookCommand(UINT id);
    // The update state of the book's commands that have one: false for another id.
    bool UpdateCommand(UINT id, class CCmdUI* cmdUI);
    // The edit commands (undo, clipboard, find) and the exports; false for another id.
    bool RunEditCommand(UINT id);
    static bool IsEditCommand(UINT id);
    // Their update state: false for an id that is not one of them.
    bool UpdateEditCommand(UINT id, class CCmdUI* cmdUI);
    // The view's in-place editor while it is open, else null.
    class QLineEdit* ActiveEditor() const;
    using CScriptDocument::FireEvent;

    // ---- the frame ----
    class CSheetFrame* GetSheetFrame() const;
    // The frame shows or hides its window.
    bool IsFrameVisible() const;
    void ShowFrame(bool show);

    // ---- document ----
    // A book read from a file that another process writes is marked " [RO]" in its title.
    void SetPathName(const QString& path, BOOL addToRecent = TRUE) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(const QString& path) override;
    BOOL OnSaveDocument(const QString& path) override;
    void DeleteContents() override;
    void Serialize(CArchive& ar) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra) override;
    // Asks the script (CanClose) and the user (save) whether the book may close.
    bool CanCloseFrame();
    // The save prompt; false when the user cancels.
    bool SaveModified() override;
    // Writes the book into a sub-storage of `parent` (a project file).
    BOOL SaveStorage(IStorage* parent, const QString& name) { return SaveStorageFile(parent, name); }
    BOOL OpenStorage(const QString& file, const QString& name) { return OpenStorageFile(file, name); }
    // Writes the current page as HTML in Excel's dialect to a file the user picks, then offers
    // to open it; the export to Excel hands such a file to the desktop's spreadsheet program.
    void SaveAsHtml();
    // The current page's values to the desktop's spreadsheet program (sheetexport.h); the
    // HTML worksheet instead when the application's option asks for it.
    void ExportToExcel();
    void ExportToHtmlProgram();

    // ---- script host ----
    QString GetTopLevelName() override { return QStringLiteral("ShtBook"); }
    // The book's members (C_V_ ... of translated formulas) and its pages are global names.
    bool TopLevelMembersAreGlobal() const override { return true; }
    int GetPageCount() override { return static_cast<int>(m_pages.size()); }
    HRESULT GetPageItemAttr(int page, ITypeInfo** typeInfo, QString& name, LONG dispIndex) override;
    HRESULT GetNextPageDispID(int page, LONG& dispIndex) override;
    BOOL FindItemDispID(const QString& name, LONG& dispIndex) override;
    IDispatch* GetItemDispatch(LONG dispIndex) override;
    void GetGUID(GuidType kind, GUID& guid) override;
    HRESULT GetTypeLib(LCID lcid, ITypeLib** pp) override;
    void OnStopScriptError() override;
    void OnGotoScriptError(const QString& contextName, QPoint point) override;
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();
    // The library "MorvatSheet7": book, sheet and range with their events and enumerations.
    static ITypeLib* SheetTypeLib();

    // ---- IBook ----
    bool GetVisible() { return IsFrameVisible(); }
    void SetVisible(bool on) { ShowFrame(on); }
    IDispatch* GetApplication();
    IDispatch* GetActiveSheet();
    // The book's map object, made with the book (a dictionary scripts share through the book).
    IDispatch* GetMap();
    IDispatch* m_pMap = nullptr;
    IDispatch* GetToolbar();
    // The assistant of the window's help bar; Nothing without a window.
    IDispatch* GetAssistant();
    QString GetTypeName() { return QStringLiteral("ShtBook"); }
    QString GetCaption() { return GetTitle(); }
    void SetCaption(const QString& caption);
    bool GetReadOnly() { return m_bReadOnlyCells; }
    void SetReadOnly(bool on) { m_bReadOnlyCells = on; }
    bool GetToolbarVisible();
    void SetToolbarVisible(bool on);
    bool GetStatusBarVisible();
    void SetStatusBarVisible(bool on);
    bool GetTopmost();
    void SetTopmost(bool on);
    QString GetPeriodText() { return m_strPeriodText; }
    void SetPeriodText(const QString& text) { m_strPeriodText = text; }
    // A 64-bit address has no 32-bit form a script could use: always 0.
    LONG GetThis() { return 0; }
    bool GetPreTranslate() { return m_bPreTranslate; }
    void SetPreTranslate(bool on) { m_bPreTranslate = on; }
    bool GetLockRecalc() { return m_bLockRecalc; }
    void SetLockRecalc(bool on) { m_bLockRecalc = on; }
    bool GetModified() { return IsModified(); }
    void SetModified(bool on) { SetModifiedFlag(on); }
    LONG GetSheetCount() { return static_cast<LONG>(m_pages.size()); }
    COleVariant GetStartParam();
    void FireUserEvent(const COleVariant& kind, const COleVariant& param);
    COleVariant C_V_(LONG row, LONG column);
    void Move(const COleVariant& left, const COleVariant& top, const COleVariant& width, const COleVariant& height);
    void Maximize();
    void Minimize();
    void Close();
    void Cut() { RunFrameCommand(ID_EDIT_CUT, true); }
    void Copy() { RunFrameCommand(ID_EDIT_COPY, true); }
    void Paste() { RunFrameCommand(ID_EDIT_PASTE, true); }
    void ExecBarTag(LONG command);
    void Preview() { RunFrameCommand(ID_FILE_PRINT_PREVIEW, false); }
    void Print(const COleVariant& showDialog);
    void SaveAs(const QString& fileName);
    void Save();
    // The file dialog of a save, proposing the title; empty when cancelled.
    QString AskSavePath() const;
    // Called before a print job breaks the current page into printed pages, with the printable
    // area in screen pixels: a derived book may set manual page breaks here.
    virtual void SetPageBreaks(const QRect& area) {}
    // A click into the period pane of the status bar (buttons 1 left, 2 right). The frame asks
    // OnPeriodClickPrevious first (the pane's bottom-right corner on the screen); when it does
    // not handle it, OnPeriodClick fires the book's event.
    virtual bool OnPeriodClickPrevious(int buttons, QPoint point) { return false; }
    virtual void OnPeriodClick(int buttons);
    // A double click on a cell that cannot be edited: the frame runs "what is this" when enabled.
    virtual void OnDoubleClick(CSheetPage* page, QPoint cell);
    // The book's events (IBookEvents).
    virtual const DispatchMap* GetEventMap() const;
    // A popup menu from its text at a point of the view (a missing coordinate: the mouse's).
    void ShowPopup(const QString& menu, const COleVariant& x, const COleVariant& y);
    void Recalc() { Recalculate(); }
    void EnableButtons(LONG flags);
    QString GetScript() { return IsCompiled() ? QString() : m_strScript; }
    void SetScript(const QString& code, const COleVariant& flags);
    IDispatch* AddSheet(const COleVariant& name);
    void RemoveSheet(const COleVariant& index);
    COleVariant F_SUM_(LONG left, LONG top, LONG right, LONG bottom);
    void SetTabAreaWidth(LONG width);
    void ExecProc(const QString& subName, const COleVariant& argument);
    LONG StdBackColor(SHORT type);
    IDispatch* GetSheet(const COleVariant& index);
    COleVariant C_V_S_(const QString& sheet, LONG row, LONG column);
    COleVariant F_SUM_S_(const QString& sheet, LONG left, LONG top, LONG right, LONG bottom);
    LONG GetALinkColor() { return static_cast<LONG>(m_linkColour); }
    void SetALinkColor(LONG colour);
    COleVariant CalcFormulaAuto(const QString& formula);
    void SetDefaultFont(const QString& face, LONG size, const COleVariant& bold, const COleVariant& italic);
    QString GetFileName();
    QString GetPathNameAuto() { return GetPathName(); }
    void SetScriptFromFile(const QString& fileName, const COleVariant& flags);

    static COleVariant SumRect(const CSheetPage* page, LONG left, LONG top, LONG right, LONG bottom);

protected:
    void OnFinalRelease() override;

private:
    void SetCellMoney(int row, int column, const COleCurrency& amount, const CPattern& pattern, bool skipZero);
    void DestroyPages();
    // The "Contents" record, which starts its archive (object indexes count from it); storing
    // gives the position of the summary flag, set when `summary` will be written.
    qint64 StoreContents(CArchive& ar, bool summary);
    void LoadContents(CArchive& ar);
    // Raises the archive's error when the stored record does not read back whole.
    static void ReadBack(const QByteArray& bytes);
    // Posts a command to the book's frame, which runs it as its menu would: only while it
    // enables it. `finish` processes the pending events so that the command is done on return.
    void RunFrameCommand(UINT id, bool finish);
    // Set while an older ".mss" file is read: the archive holds that format.
    QString m_strOlderPath;
};

// The value behind by-reference variants.
const VARIANT& SheetDeref(const VARIANT& value);
// The library's type information with a reference for the caller (book, sheet and range).
HRESULT SheetTypeLibRef(ITypeLib** pp);
// A Boolean false that an event handler may set (a Cancel or Skip argument).
VARIANT SheetFalse();

// An OLE colour as a COLORREF: system colours resolved; false for one that is not valid.
bool SheetTranslateColor(LONG oleColour, COLORREF& colour);
