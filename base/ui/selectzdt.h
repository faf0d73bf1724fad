#pragma once
// The database-file selection dialog: the template a new single-file database is made from, the
// new file's name and its folder.

#include "base/ui/hcdialog.h"

class QListWidget;

constexpr int IDC_ZDT_LIST = 11000;
constexpr int IDC_ZDT_NAME = 11004;
constexpr int IDC_ZDT_FOLDER = 11005;
constexpr int IDC_ZDT_BROWSE = 11061;
constexpr UINT IDS_PATH_NOT_FOUND = 45798;
constexpr UINT IDS_ZDT_FILE_EXISTS = 45799;
constexpr UINT IDS_CHOOSE_DB_FOLDER = 5590;

class CSelectZDTDialog : public CHCDialog {
public:
    explicit CSelectZDTDialog(CWnd* pParent = nullptr) : CHCDialog(5516, pParent) {}

    QStringList m_templates;
    QString m_strTemplatePath;
    QString m_strDatabasePath;
    bool m_bNameTyped = false;

    BOOL OnInitDialog() override;
    void OnOK() override;
    const DWORD* GetHelpIDs() override;
    // The idle update: "Создать" is enabled when a template is chosen and both edits are filled.
    void UpdateCreateButton();
    QListWidget* List() const;
    // The new database's path from a folder and a name (".zdb" added to a name without a dot).
    static QString MakeDatabasePath(const QString& folder, const QString& name);

protected:
    DECLARE_MESSAGE_MAP()
    void OnNameChanged();
    void OnListChanged();
    void OnFolderChanged() { UpdateCreateButton(); }
    void OnBrowse();
};

// True with both paths set on "Создать"; false with both unchanged on Cancel.
bool extSelectZdtFile(QString& templatePath, QString& databasePath);
