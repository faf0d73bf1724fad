#pragma once
// The about box and module versions. Our modules carry no platform version resource, so each
// module registers its version record (the fixed version numbers and the string values) when it
// starts; the about box and the version texts read them from there.

#include "base/ui/controls.h"
#include "base/ui/hcdialog.h"

#include <QMap>

#include <functional>

class QTreeWidget;

struct CModuleVersionRecord {
    DWORD dwFileVersionMS = 0; // major in the high word, minor in the low word
    DWORD dwFileVersionLS = 0; // build in the low word
    QMap<QString, QString> strings; // "FileDescription", "LegalCopyright", ...
};

class CModuleVersion {
public:
    virtual ~CModuleVersion() = default;
    DWORD dwSignature = 0;
    DWORD dwFileVersionMS = 0;
    DWORD dwFileVersionLS = 0;

    static void Register(const QString& module, const CModuleVersionRecord& record);
    static void Unregister(const QString& module);
    // False when the module has no version record; the record's numbers otherwise.
    bool GetFileVersionInfo(const QString& module);
    QString GetValue(const QString& name) const;

private:
    CModuleVersionRecord m_record;
    bool m_read = false;
};

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;

// "%d.%d.%04d" of major, minor and build; empty without a version record.
QString extGetModuleVersion(const QString& module);
QString extGetAppVersion();
// The library recorded as the in-process server of a class; empty when there is none.
QString extGetInprocServerByCLSID(const QString& clsid);
using InprocServerLookup = std::function<QString(const QString& clsid)>;
void extSetInprocServerLookup(InprocServerLookup lookup);

// The add-ins' display texts ("name|description"), in the add-in manager's order.
using AddinTextsSource = std::function<QStringList()>;
void extSetAboutAddinSource(AddinTextsSource source);

enum : UINT {
    IDD_ABOUT_BOX = 5500,
    IDC_ABOUT_PROGRAM = 65534, // the program's description, version and copyright
    IDC_ABOUT_VERSION = 11062,
    IDC_ABOUT_COPYRIGHT = 11063,
    IDC_ABOUT_SCRIPT_CAPTION = 11064, // the script engine's caption, version and copyright
    IDC_ABOUT_SCRIPT_VERSION = 11066,
    IDC_ABOUT_SCRIPT_COPYRIGHT = 11068,
    IDC_ABOUT_ADDINS_CAPTION = 11065,
    IDC_ABOUT_ADDINS = 11000,
};

class CAboutBox : public CHCDialog {
public:
    explicit CAboutBox(CWnd* pParent = nullptr) : CHCDialog(IDD_ABOUT_BOX, pParent) {}
    CListCtrlWithArrows m_addins;
    QTreeWidget* m_list = nullptr;
    BOOL OnInitDialog() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnCloseBox() { EndDialog(IDOK); }
};

void extAboutBox();
