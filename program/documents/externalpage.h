#pragma once
// The property page of a file the book refers to (an attached file, or a report kept as a file):
// its name, comment and stored path, and what the file on disk says of itself; and the sheets of
// an attachment and of a report definition that hold it.

#include "base/ui/hcdialog.h"
#include "data/access/acl.h"

struct CExternalElem;

enum : UINT {
    IDD_EXTERNAL_PAGE = 511,
    IDC_EXTERNAL_NAME = 1045,
    IDC_EXTERNAL_MEMO = 3008,
    IDC_EXTERNAL_FILE = 11061, // the stored path, as the user gave it
    IDC_EXTERNAL_ICON = 1082, // what the file on disk says of itself: icon, full path, size, times
    IDC_EXTERNAL_PATH = 1073,
    IDC_EXTERNAL_SIZE = 11064,
    IDC_EXTERNAL_MODIFIED = 1083,
    IDC_EXTERNAL_CREATED = 11065,
    IDD_STD_REPORT_PAGE = 547,
    IDC_STD_REPORT_NAME = 1045,
    IDC_STD_REPORT_MEMO = 3008,
    IDC_STD_REPORT_KIND = 11064,
    IDS_EXTERNAL_CAPTION = 22079, // the attachment's sheet, "... %1" with its id
    IDS_REPORT_CAPTION = 22007, // the report's sheet, "... %1" with its id
    IDC_EXTERNAL_BROWSE = 1051,
};

class CExternalPP1 : public CHCPropertyPage {
public:
    CExternalPP1() : CHCPropertyPage(IDD_EXTERNAL_PAGE) {}

    QString m_name, m_memo, m_file;
    // What the file is, for the browse filter: 0 any file, 1 form, 2 dialog, 3 sheet, 4 module.
    int m_fileKind = 0;
    // Without its flag 4 (or in a read-only book) the page only shows.
    CAclCheckRights m_rights;
    // The browse dialog's choice, replaceable for tests: the chosen file, and whether its full
    // path is kept; false when cancelled.
    std::function<bool(const QString& folder, QString& chosen, bool& fullPath)> m_chooseFile;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    const DWORD* GetHelpIDs() override { return nullptr; }
    void OnBrowse();
    // Shows the full name, size and times of the file the stored path resolves to.
    void ShowFileInfo();

protected:
    DECLARE_MESSAGE_MAP()
};

// The open dialog of files with its check boxes: keep the full paths, and, when `askForAll`,
// offer for every element of the kind. False when cancelled.
struct FileChoice {
    QStringList files;
    bool fullPaths = false;
    bool forAll = false;
};
bool ChooseFiles(QWidget* parent, UINT filter, bool several, bool askForAll, FileChoice& choice,
                 const QString& folder = QString());
// The files whose paths, as they would be stored (full, or the bare name), the book keeps whole.
// The others are named in one message and left out: a path cut to fit would lead to another
// file or to none.
QStringList StorableFiles(const QStringList& files, bool fullPaths);

// The sheet of one attachment; on OK its name, path and comment are written and the element
// takes them (true). Cancel or a failed write leave it as it was (false).
bool ShowExternalProperties(CExternalElem& elem);
// The sheet of a report definition: the file page for reports kept as files, else the page of
// the report library's own reports. Name and memo come back as written; true when they were.
bool ShowReportProperties(long reportId, QString& name, QString& memo);
