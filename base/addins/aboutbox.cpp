/*
 * Keeps the modules' version records in one map, turns them into version texts and fills the about
 * box from them. The module's path is the key, so a record is found only under the exact path it
 * was registered with. When the box opens it reads the program's record, then that of the script
 * engine's library, found by class, and last the add-ins' texts. Callers may set their own engine
 * lookup and add-in source; while these are empty, the class registry and the add-in manager
 * answer.
 */
#include "base/addins/aboutbox.h"

#include "base/addins/addinslist.h"
#include "base/addins/addinsmanager.h"
#include "base/ui/appdata.h"
#include "platform/com/classregistry.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

// The modules' version records and the about box's sources, in the process's context.
struct AboutState {
    QMap<QString, CModuleVersionRecord> versions;
    InprocServerLookup serverLookup;
    AddinTextsSource addinSource;
};

QMap<QString, CModuleVersionRecord>& versions()
{
    return zemState<AboutState>().versions;
}

InprocServerLookup& serverLookup()
{
    return zemState<AboutState>().serverLookup;
}

AddinTextsSource& addinSource()
{
    return zemState<AboutState>().addinSource;
}

// The class of the script engine, whose version the about box shows.
const QString kScriptEngineClass = QStringLiteral("{B54F3741-5B07-11CF-A4B0-00AA004A55E8}");

// The first number holds major and minor in its two words, and the second holds the build in its
// low word. With 0x00080003 and 57, "%1.%2.%3" gives "8.3.0057"; four digits is a minimum width,
// so a build of 12345 is shown whole.
QString versionText(const CModuleVersion& v, const QString& format)
{
    return format.arg(HIWORD(v.dwFileVersionMS))
        .arg(LOWORD(v.dwFileVersionMS))
        .arg(LOWORD(v.dwFileVersionLS), 4, 10, QLatin1Char('0'));
}

} // namespace

void CModuleVersion::Register(const QString& module, const CModuleVersionRecord& record)
{
    // A second record under the same path replaces the first.
    versions().insert(module, record);
}

void CModuleVersion::Unregister(const QString& module)
{
    versions().remove(module);
}

bool CModuleVersion::GetFileVersionInfo(const QString& module)
{
    // Clearing first means that a failed lookup on a reused object leaves zeros and no strings
    // from the module read before.
    m_read = false;
    m_record = CModuleVersionRecord();
    dwSignature = dwFileVersionMS = dwFileVersionLS = 0;
    auto it = versions().find(module);
    if (it == versions().end())
        return false;
    // This is a copy, so the values stay readable after the module unregisters.
    m_record = *it;
    m_read = true;
    dwSignature = VS_FFI_SIGNATURE;
    dwFileVersionMS = m_record.dwFileVersionMS;
    dwFileVersionLS = m_record.dwFileVersionLS;
    return dwSignature == VS_FFI_SIGNATURE;
}

QString CModuleVersion::GetValue(const QString& name) const
{
    // The result is empty both before a successful read and for a name the record lacks.
    return m_read ? m_record.strings.value(name) : QString();
}

QString extGetModuleVersion(const QString& module)
{
    CModuleVersion v;
    if (!v.GetFileVersionInfo(module))
        return {};
    return versionText(v, QStringLiteral("%1.%2.%3"));
}

QString extGetAppVersion()
{
    return extGetModuleVersion(QCoreApplication::applicationFilePath());
}

void extSetInprocServerLookup(InprocServerLookup lookup)
{
    serverLookup() = std::move(lookup);
}

QString extGetInprocServerByCLSID(const QString& clsid)
{
    if (serverLookup())
        return serverLookup()(clsid);
    // Text that is not a class id gives an empty path, the same answer as for a class without a
    // server.
    GUID guid = GUID_NULL;
    return GuidFromString(clsid, &guid) ? InprocServerOfClass(guid) : QString();
}

void extSetAboutAddinSource(AddinTextsSource source)
{
    addinSource() = std::move(source);
}

BEGIN_MESSAGE_MAP(CAboutBox, CHCDialog)
ON_COMMAND(IDCLOSE, OnCloseBox)
END_MESSAGE_MAP()

BOOL CAboutBox::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(7);
    for (UINT id : {IDC_ABOUT_SCRIPT_CAPTION, IDC_ABOUT_ADDINS_CAPTION})
        if (CWnd* w = GetDlgItem(id))
            w->SetFont(small);
    if (QWidget* list = GetDlgItemWidget(IDC_ABOUT_ADDINS))
        m_addins.Attach(list);
    m_list = m_addins.list();
    if (m_list)
        m_list->setFont(extGetAppData()->GetUIFont());

    // The resource text needs the places %1, %2 and %3, since versionText fills it through
    // QString::arg.
    const QString versionFormat = AfxLoadString(23100);
    CModuleVersion app;
    if (app.GetFileVersionInfo(QCoreApplication::applicationFilePath())) {
        if (QString d = app.GetValue(QStringLiteral("FileDescription")); !d.isEmpty())
            SetDlgItemText(IDC_ABOUT_PROGRAM, d);
        if (QString c = app.GetValue(QStringLiteral("LegalCopyright")); !c.isEmpty())
            SetDlgItemText(IDC_ABOUT_COPYRIGHT, c);
        SetDlgItemText(IDC_ABOUT_VERSION, versionText(app, versionFormat));
    }
    const QString engine = extGetInprocServerByCLSID(kScriptEngineClass);
    CModuleVersion script;
    // The engine's version appears only if its library has a record under the very path the lookup
    // returned.
    if (!engine.isEmpty() && script.GetFileVersionInfo(engine)) {
        if (QString c = script.GetValue(QStringLiteral("LegalCopyright")); !c.isEmpty())
            SetDlgItemText(IDC_ABOUT_SCRIPT_COPYRIGHT, c);
        SetDlgItemText(IDC_ABOUT_SCRIPT_VERSION, versionText(script, versionFormat));
    }

    if (!m_list)
        return TRUE;
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_addins.SetCaptions(23000);
    QStringList addins;
    // The texts are collected in one go, so an error from one add-in leaves the list empty; the
    // box still opens after the message.
    try {
        addins = addinSource() ? addinSource()() : CAddInsManager::GetManager().GetAddInTexts();
    } catch (const std::exception& e) {
        AfxMessageBox(AddInErrorText(e), MB_OK | MB_ICONERROR);
    }
    for (const QString& text : addins)
        m_list->insertTopLevelItem(0, AddInRow(text)); // the last add-in comes first
    // The columns are fitted after the rows are in, because the description column's width depends
    // on their content.
    FitAddInColumns(m_list);
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr);
    return TRUE;
}

void extAboutBox()
{
    CAboutBox box;
    box.DoModal();
}
