/*
 * Shows and saves the properties of external files and reports, and lets the user choose files.
 * ShowExternalProperties and ShowReportProperties copy a record's texts into a page, run it in a
 * modal sheet and save after OK; the caller's values change only once the save has succeeded. A
 * report defined by a file gets the same page as an external file, any other report the page with
 * its kind. The file page's browse button uses its m_chooseFile callback if there is one, and
 * ChooseFiles otherwise.
 */
#include "program/documents/externalpage.h"

#include "base/foundation/datetext.h"
#include "base/foundation/elementtype.h"
#include "base/ui/appdata.h"
#include "base/ui/hcsheet.h"
#include "data/documents/externals.h"
#include "data/reports/reportdefs.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/documents/extlistctrl.h"
#include "program/shell/ids.h"
#include "program/shell/node.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace {

// String ids of the file filters, indexed by the page's file kind from 0 to 4. The last two are
// not in numeric order, so the position is what counts.
constexpr UINT kFilters[] = {22989, 22990, 22991, 22993, 22992};

enum : UINT {
    // The kinds of the standard reports.
    IDS_REPORT_KIND_WIZARD = 49453,
    IDS_REPORT_KIND_CROSS = 49454,
    IDS_REPORT_KIND_JOURNAL = 49455,
    IDS_REPORT_KIND_CHESS = 49456,
    // The open dialog's check box that applies the choice to every element chosen.
    IDS_FOR_ALL_ELEMENTS = 49457,
    // Files left out of an addition because the book could not keep their paths whole.
    IDS_PATH_TOO_LONG = 49587, // %1: the files, one a line
};

// The characters a stored file path holds.
constexpr qsizetype kStoredPathLength = 255;

// The report kinds whose definition is a file, and the file kind of each.
int fileKindOfReport(short kind)
{
    // Kinds 15 and 23 give 0, which is a valid file kind, so the caller tests for >= 0 and takes
    // -1 as a report without a file.
    switch (kind) {
    case 12: return 3;
    case 13: return 4;
    case 18: return 2;
    case 19: return 1;
    case 15:
    case 23: return 0;
    default: return -1;
    }
}

QString timeText(const QDateTime& when)
{
    const QDateTime local = when.toLocalTime();
    return extFormatDateTime(COleDateTime(local.date().year(), local.date().month(), local.date().day(),
                                          local.time().hour(), local.time().minute(), local.time().second()));
}

// The page of the report library's own reports: name, memo and what kind of report it is.
class CStdReportPP : public CHCPropertyPage {
public:
    CStdReportPP() : CHCPropertyPage(IDD_STD_REPORT_PAGE) {}
    QString m_name, m_memo, m_kindText;
    bool m_readOnly = false;

    BOOL OnInitDialog() override
    {
        CHCPropertyPage::OnInitDialog();
        // The caption and the kind are written once here and left out of DoDataExchange, so they
        // are never read back from the dialog.
        SetDlgItemText(IDC_BOLD_CAPTION, m_name);
        SetDlgItemText(IDC_STD_REPORT_KIND, m_kindText);
        if (m_readOnly || extIsReadOnly())
            DisableControls();
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        CHCPropertyPage::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_STD_REPORT_NAME, m_name);
        // The same limit of 255 characters to which ShowReportProperties cuts the texts before
        // saving.
        DDV_MaxChars(pDX, m_name, 255);
        DDX_Text(pDX, IDC_STD_REPORT_MEMO, m_memo);
        DDV_MaxChars(pDX, m_memo, 255);
    }
    const DWORD* GetHelpIDs() override { return nullptr; }
};

QString stdReportKindText(short kind)
{
    switch (kind) {
    case rtWizard: return CResources::LoadString(IDS_REPORT_KIND_WIZARD);
    case rtCross: return CResources::LoadString(IDS_REPORT_KIND_CROSS);
    case rtJournal: return CResources::LoadString(IDS_REPORT_KIND_JOURNAL);
    case rtChess: return CResources::LoadString(IDS_REPORT_KIND_CHESS);
    default: return QString();
    }
}

void prepareSheet(CHCPropertySheet& sheet)
{
    // Without an Apply button the sheet ends in OK or cancel, which lets the callers do all their
    // saving after DoModal.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.m_psh.dwFlags &= ~PSH_HASHELP;
}

} // namespace

bool ChooseFiles(QWidget* parent, UINT filter, bool several, bool askForAll, FileChoice& choice, const QString& folder)
{
    QFileDialog dialog(parent, QString(), folder);
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // The check boxes below are added to the dialog's own grid layout, which only Qt's dialog
    // offers; a native one would have no place for them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The filter string holds its entries separated by bars; empty parts, such as one after a
    // closing bar, are dropped.
    dialog.setNameFilters(CResources::LoadString(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts));
    auto* full = new QCheckBox(CResources::LoadString(IDS_KEEP_FULL_PATH), &dialog);
    auto* forAll = askForAll ? new QCheckBox(CResources::LoadString(IDS_FOR_ALL_ELEMENTS), &dialog) : nullptr;
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // The boxes take new rows below the existing ones, and the column span of -1 stretches
        // them to the right edge.
        const int row = grid->rowCount();
        grid->addWidget(full, row, 0, 1, -1);
        if (forAll)
            grid->addWidget(forAll, row + 1, 0, 1, -1);
    }
    // On cancel `choice` is left as the caller passed it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    choice.files = dialog.selectedFiles();
    choice.fullPaths = full->isChecked();
    // When the second box was not asked for, forAll comes out false.
    choice.forAll = forAll && forAll->isChecked();
    return true;
}

// Measures the text that would be stored, which is the absolute path or just the file name. A file
// with a 300-character path and a 20-character name is refused with fullPaths and kept without it.
// Refused files are named together in one warning, and the kept ones stay in their given order.
QStringList StorableFiles(const QStringList& files, bool fullPaths)
{
    QStringList kept, refused;
    for (const QString& file : files) {
        const QFileInfo info(file);
        ((fullPaths ? info.absoluteFilePath() : info.fileName()).size() > kStoredPathLength ? refused : kept) << file;
    }
    if (!refused.isEmpty())
        AfxMessageBox(CResources::LoadString(IDS_PATH_TOO_LONG).arg(refused.join(QLatin1Char('\n'))),
                      MB_OK | MB_ICONWARNING);
    return kept;
}

BEGIN_MESSAGE_MAP(CExternalPP1, CHCPropertyPage)
ON_BN_CLICKED(IDC_EXTERNAL_BROWSE, OnBrowse)
END_MESSAGE_MAP()

BOOL CExternalPP1::OnInitDialog()
{
    CHCPropertyPage::OnInitDialog();
    SetDlgItemText(IDC_BOLD_CAPTION, m_name);
    ShowFileInfo();
    if (extIsReadOnly() || !m_rights.IsEnabled(acl0004, false))
        DisableControls();
    return TRUE;
}

void CExternalPP1::DoDataExchange(CDataExchange* pDX)
{
    CHCPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EXTERNAL_NAME, m_name);
    DDV_MaxChars(pDX, m_name, 255);
    DDX_Text(pDX, IDC_EXTERNAL_MEMO, m_memo);
    DDV_MaxChars(pDX, m_memo, 255);
    DDX_Text(pDX, IDC_EXTERNAL_FILE, m_file);
    DDV_MaxChars(pDX, m_file, 255);
}

// Works from m_file and not from the edit field, so a caller has to bring m_file up to date first.
// An empty path or a missing file shows question marks in place of size and times.
void CExternalPP1::ShowFileInfo()
{
    const QString full = ResolveExternalPath(m_file);
    SetDlgItemText(IDC_EXTERNAL_PATH, full);
    const QFileInfo info(full);
    if (!full.isEmpty() && info.isFile()) {
        SetDlgItemText(IDC_EXTERNAL_SIZE, ExternalSizeText(info.size()));
        SetDlgItemText(IDC_EXTERNAL_MODIFIED, timeText(info.lastModified()));
        // Some file systems record no creation time; the time of the last metadata change then
        // stands in for it.
        SetDlgItemText(IDC_EXTERNAL_CREATED,
                       timeText(info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime()));
    } else {
        for (int control : {IDC_EXTERNAL_SIZE, IDC_EXTERNAL_MODIFIED, IDC_EXTERNAL_CREATED})
            SetDlgItemText(control, QStringLiteral("???"));
    }
    if (auto* icon = qobject_cast<QLabel*>(GetDlgItemWidget(IDC_EXTERNAL_ICON))) {
        // Only an existing file of kind 0 shows the icon the system has for it. Otherwise the
        // picture comes from the program's image list: index 4 for the other kinds, 0 for a
        // missing file of kind 0.
        const QIcon picture = m_fileKind == 0 && info.isFile()
                                  ? QFileIconProvider().icon(info)
                                  : extGetAppData()->GetSys16ImageList().ExtractIcon(m_fileKind ? 4 : 0);
        icon->setPixmap(picture.pixmap(32, 32));
    }
}

void CExternalPP1::OnBrowse()
{
    // Takes over the fields first, because UpdateData(FALSE) below rewrites them from the members
    // and would otherwise undo what the user has typed in name and memo. Input that fails
    // validation ends the browse.
    if (!UpdateData(TRUE))
        return;
    const QString current = ResolveExternalPath(m_file);
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    QString chosen;
    bool fullPath = false;
    if (m_chooseFile) {
        if (!m_chooseFile(folder, chosen, fullPath))
            return;
    } else {
        FileChoice choice;
        // The clamp keeps the index inside the five filters whatever kind the page was given.
        if (!ChooseFiles(widget(), kFilters[std::clamp(m_fileKind, 0, 4)], false, false, choice, folder))
            return;
        chosen = choice.files.value(0);
        fullPath = choice.fullPaths;
    }
    // Without the full path the file is found through the data folder's redirection.
    m_file = fullPath ? QFileInfo(chosen).absoluteFilePath() : QFileInfo(chosen).fileName();
    UpdateData(FALSE);
    ShowFileInfo();
}

bool ShowExternalProperties(CExternalElem& elem)
{
    CExternalPP1 page;
    page.m_name = elem.name;
    page.m_memo = elem.memo;
    page.m_file = elem.path;
    page.m_rights.Type = etReport;
    page.m_rights.ID = 0;
    CHCPropertySheet sheet(FormatIdMessage(elem.id, IDS_EXTERNAL_CAPTION));
    prepareSheet(sheet);
    sheet.AddPage(&page);
    if (sheet.DoModal() != IDOK)
        return false;
    SHORT_EXTERNAL_INFO record;
    record.ID = elem.id;
    record.Type = elem.kind;
    record.Name = page.m_name.left(255);
    record.FileName = page.m_file.left(255);
    record.Memo = page.m_memo.left(255);
    if (!record.DB_Save())
        return false;
    // Taken back from the record and not from the page, so that the element holds the texts as
    // they were saved. The file details are refreshed last, since they depend on the new path.
    elem.name = record.Name.toQString();
    elem.path = record.FileName.toQString();
    elem.memo = record.Memo.toQString();
    RefreshExternalFileInfo(elem);
    return true;
}

bool ShowReportProperties(long reportId, QString& name, QString& memo)
{
    FULL_REPORT_INFO card;
    card.ID = reportId;
    if (card.DB_Load() != LoadResultLoaded)
        return false;
    CAclCheckRights rights;
    rights.Type = etReport;
    rights.ID = reportId;
    CHCPropertySheet sheet(FormatIdMessage(reportId, IDS_REPORT_CAPTION));
    prepareSheet(sheet);
    const int fileKind = fileKindOfReport(card.Type);
    // Both pages are built but only one joins the sheet. They are declared outside the branches
    // because the sheet works with a pointer to its page until DoModal returns.
    CExternalPP1 filePage;
    CStdReportPP stdPage;
    const QString oldName = card.Name.toQString(), oldMemo = card.Memo.toQString(), oldFile = card.FilePath.toQString();
    if (fileKind >= 0) {
        filePage.m_name = oldName;
        filePage.m_memo = oldMemo;
        filePage.m_file = oldFile;
        // Selects the browse filter and the icon on the page.
        filePage.m_fileKind = fileKind;
        filePage.m_rights = rights;
        sheet.AddPage(&filePage);
    } else {
        stdPage.m_name = oldName;
        stdPage.m_memo = oldMemo;
        stdPage.m_kindText = stdReportKindText(card.Type);
        stdPage.m_readOnly = !rights.IsEnabled(acl0004, false);
        sheet.AddPage(&stdPage);
    }
    if (sheet.DoModal() != IDOK)
        return false;
    const QString newName = fileKind >= 0 ? filePage.m_name : stdPage.m_name;
    const QString newMemo = fileKind >= 0 ? filePage.m_memo : stdPage.m_memo;
    // The standard page has no file field, so the stored path is carried over and counts as
    // unchanged.
    const QString newFile = fileKind >= 0 ? filePage.m_file : oldFile;
    // Nothing edited counts as success without a save, and the caller's name and memo are not
    // written.
    if (newName == oldName && newMemo == oldMemo && newFile == oldFile)
        return true;
    card.Name = newName.left(255);
    card.Memo = newMemo.left(255);
    card.FilePath = newFile.left(255);
    if (!card.DB_Save())
        return false;
    name = card.Name.toQString();
    memo = card.Memo.toQString();
    return true;
}
