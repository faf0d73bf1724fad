#pragma once
// The reports of the element selected in the tree (the reports tab of the work view): the
// standard reports the element's kind offers, then the report definitions the book keeps for the
// element or for every element of its kind. A row opens its report; definitions are renamed,
// removed, offered for every element of the kind, given files and shown in their sheet.

#include "data/access/acl.h"
#include "program/documents/elemlistctrl.h"
#include "program/workview/tabview.h"
#include "program/shell/ids.h"
#include "program/shell/reporthash.h"

#include <map>

struct SHORT_REPORT_INFO;

enum : UINT {
    IDB_REPORT_IMAGES = 6514,
    IDS_STD_REPORT_MEMO = 22900,
    IDS_STD_REPORT_DOCLIST = 22901,
    IDS_STD_REPORT_ANALYSIS = 22902,
    IDS_STD_REPORT_TURNOVER = 22903,
    IDS_STD_REPORT_SUBLIST = 22904,
    IDS_STD_REPORT_LEDGER = 22905,
    IDS_STD_REPORT_BALANCE = 22906,
    IDS_STD_REPORT_CHESS = 22907,
    IDS_STD_REPORT_BANK = 22908,
    IDS_STD_REPORT_CASH = 22909,
    IDS_STD_REPORT_CARD = 22930,
    IDS_STD_REPORT_CROSS = 22931,
    IDS_CONFIRM_DELETE_REPORTS = 28223,
    IDS_CONFIRM_MOVE_REPORTS = 28075,
    IDS_CONFIRM_COPY_REPORTS = 28076,
    IDS_MOVING = 22988,
    // The report list's commands.
    ID_REP_OPEN = 30973,
    ID_REP_ADD_FILES = 30978,
    ID_REP_NEW_CHESS = 30984,
    ID_REP_NEW_CROSS = 30985,
    ID_REP_NEW_JOURNAL = 30986,
    ID_REP_NEW_DEFINED = 30999,
    ID_REP_EDIT = 31023,
    ID_REP_FOR_ALL = 31056,
    IDR_REPORT_LIST_MENU = 812,
};

// The image of a report of the kind, the second of its pair for a report of every element.
int ReportImage(short kind, short type);
// The standard report (its kind code) of the row text offered for the element; -1 none.
long StdReportKindOf(long elementKind, long elementId, const QString& text);

// Its view command (m_view) runs from 30815 (folders) to 30822 (favorites).
class CRepListCtrl : public CElemListCtrl {
public:
    explicit CRepListCtrl(QWidget* parent = nullptr);

    CTreePath m_path; // the shown element's place in the tree

    void OnViewNotify(long code, const CUpdateHint* hint) override;
    void Reload() override;
    const CReportElem* Elem(long id) const;

    // Adds the files as report definitions of the shown element: the name without folder and
    // extension, the stored path full or only the file's name, the kind by the extension.
    void AddFiles(const QStringList& files, bool fullPaths, bool forAll);
    void OnAddFiles();
    // New report (ID_REP_NEW, ID_REP_NEW_DEFINED): the report wizard on an element where the user may define
    // reports, else report files.
    void OnNewReport();
    void OnNewChess() { defineReport(20); }
    void OnNewCross() { defineReport(16); }
    void OnNewJournal() { defineReport(17); }
    void OnDelete();
    // Cut and copy remember the reports in selection order; paste (ID_EDIT_PASTE) moves the cut
    // ones, or copies the copied ones, to the shown element after the user confirmed, the cut ones
    // only while each lets itself be moved (right 64), and fills the list again.
    void OnCut();
    void OnCopy();
    void OnPaste();
    // ID_DOC_TO_FAVORITES: the selected report into a favorites folder the user picks.
    void OnAddToFavorites();
    // The selected reports dragged onto another element of the shown kind: moved, or copied with
    // Ctrl, in selection order until the first that is offered for every element or that the book
    // refuses; a moved one leaves the list.
    bool CanDropOnElement(long kind, long element) override;
    int GetDragKind() const override { return 2; } // reports
    bool DropOnElement(long kind, long element, bool copy) override;
    bool OnDropMove(long element) { return dropSelected(element, false); }
    bool OnDropCopy(long element) { return dropSelected(element, true); }
    // Deselects what may not be dragged: standard rows, reports offered for every element and
    // those the user may not move (right 64).
    void FilterDragSelection();
    void OnForAll();
    void OnEdit();
    void OnProperties();
    // The pop-up menu's sub-menu for the selection: 5 nothing selected where only files are
    // added (folders, templates, a kind's root), 0 nothing selected on an element, 2 several
    // rows, 4 one standard row, 3 one report edited by its editor or wizard, 1 another report.
    int GetContextMenuState() const;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelect(const CUpdateHint& hint) override;
    // The reports stay in the work area's map, which the book's close empties.
    void ClearElems() override {}
    std::optional<int> CompareElems(quint32 a, quint32 b, int column, const QCollator& collator) const override;
    std::vector<std::pair<int, QString>> SearchedTexts(quint32 key) const override;
    void OpenItem(quint32 key) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void OpenItemWithoutData(int row) override;
    bool RenameItem(quint32 key, const QString& text) override;
    void RenameItemByDialog(int row) override;
    void OnUpdateOne(CCmdUI* ui);
    void OnUpdateReports(CCmdUI* ui);
    void OnUpdateForAll(CCmdUI* ui);
    void OnUpdateAddFiles(CCmdUI* ui);
    void OnUpdateEdit(CCmdUI* ui);
    void OnUpdateNewReport(CCmdUI* ui);
    void OnUpdateNewDefined(CCmdUI* ui);
    void OnUpdateAlways(CCmdUI* ui) { ui->Enable(TRUE); }
    void OnUpdatePaste(CCmdUI* ui);

private:
    void addStandardRows(std::vector<CListModel::Row>& rows);
    void loadElementReports(std::vector<CListModel::Row>& rows);
    CListModel::Row makeRow(const CReportElem& elem) const;
    CReportElem* selectedReport();
    // Whether the user may define reports of the report library on the shown element.
    bool mayDefineReports() const;
    // The report library's wizard of the kind (11, 16, 17, 20) defines a report of the element.
    void defineReport(short kind);
    // A report just stored: its maker's rights, its cache entry and its row.
    void addCreated(const SHORT_REPORT_INFO& record, bool select);
    bool dropSelected(long element, bool copy);
    // The work area's report map, where the rows' reports are kept; null without a work area.
    static CReportHash* reports();
    CReportElem* findElem(long id) const;
    // The cut reports in the order they were selected (the marks themselves are a set).
    std::vector<long> m_cutOrder;
};
