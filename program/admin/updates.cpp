#include "program/admin/updates.h"

#include "base/foundation/utilities.h"

#include "base/addins/aboutbox.h"
#include "base/script/scriptrunner.h"
#include "base/storage/redirect.h"
#include "data/access/menuactions.h"
#include "data/session/datasource.h"
#include "platform/core/olevariant.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <filesystem>

namespace {

const QString kManifest = QStringLiteral("_update.xml");
const QString kScript = QStringLiteral("_update.zvb");
const QString kBeforeUpdate = QStringLiteral("_before_update.zvb");
// Taken while a package pass runs, so that two administrators opening the book at once do not
// apply the same packages twice.
const QString kUpdateLock = QStringLiteral("ZEMVIK_CONFIG_UPDATE");

enum : UINT {
    IDS_UPDATE_FAILED = 49265,
    IDS_UPDATE_BACKUP_FAILED = 49266,
    IDS_UPDATE_WRITE_FAILED = 49267,
    IDS_UPDATE_LOG_HEADER = 49268,
    IDS_UPDATE_LOG_DONE = 49269,
    IDS_UPDATE_FILE_NOT_FOUND = 49270,
    IDS_UPDATE_NOT_A_PACKAGE = 49271,
    IDS_UPDATE_BAD_ENTRY_NAME = 49272,
    IDS_UPDATE_NO_MANIFEST = 49273,
    IDS_UPDATE_LOG_PACKAGE = 49274,
    IDS_UPDATE_OTHER_PROGRAM = 49275,
    IDS_UPDATE_NEWER_BUILD = 49276,
    IDS_UPDATE_LOG_READ = 49277,
    IDS_UPDATE_LOG_WRITTEN = 49278,
    IDS_UPDATE_LOG_SCRIPT = 49279,
    IDS_UPDATE_SCRIPT_FAILED = 49280,
};

QString fromAnsi(const QByteArray& bytes)
{
    QStringDecoder decode("windows-1251");
    return decode(bytes);
}

// Replaces a file by another in one step; false when the system refused.
bool replaceFile(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(from.toStdString(), to.toStdString(), ec);
    return !ec;
}

// The backup of a replaced file: "<name>.bak"; when that backup exists already it stays, and the
// file goes to the first free "<name>.<n>.bak", so that every replaced version is kept.
QString backupName(const QString& target)
{
    const QFileInfo fi(target);
    const QString base = fi.dir().filePath(fi.completeBaseName());
    QString name = base + QStringLiteral(".bak");
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = QStringLiteral("%1.%2.bak").arg(base).arg(n);
    return name;
}

} // namespace

// The files of one package: written beside their targets first, then put in place together, and
// put back as they were when a later step fails.
class CStagedFiles {
public:
    struct Item {
        QString target;
        QString staged;
        QString previous; // the replaced file's copy until the package is done
        QString backup; // the backup made of it, which a rollback removes again
        bool existed = false;
        bool placed = false;
    };

    ~CStagedFiles() { Rollback(); }

    bool Stage(const QString& target, const QByteArray& data)
    {
        Item item;
        item.target = target;
        item.staged = target + QStringLiteral(".zup-new");
        QFile f(item.staged);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size() || !f.flush()) {
            m_error = QStringLiteral("%1: %2").arg(target, f.errorString());
            f.close();
            QFile::remove(item.staged);
            return false;
        }
        f.close();
        m_items.push_back(item);
        return true;
    }

    bool Place()
    {
        for (Item& item : m_items) {
            item.existed = QFileInfo::exists(item.target);
            if (item.existed) {
                item.previous = item.target + QStringLiteral(".zup-old");
                QFile::remove(item.previous);
                item.backup = backupName(item.target);
                if (!QFile::copy(item.target, item.previous) || !QFile::copy(item.target, item.backup)) {
                    m_error = AfxLoadString(IDS_UPDATE_BACKUP_FAILED).arg(item.target);
                    return false;
                }
            }
            if (!replaceFile(item.staged, item.target)) {
                m_error = AfxLoadString(IDS_UPDATE_WRITE_FAILED).arg(item.target);
                return false;
            }
            item.placed = true;
        }
        return true;
    }

    // Keeps what was placed: the copies of the replaced files go (their backups stay).
    void Commit()
    {
        for (const Item& item : m_items)
            if (!item.previous.isEmpty())
                QFile::remove(item.previous);
        m_items.clear();
    }

    void Rollback()
    {
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if (it->placed) {
                if (it->existed)
                    replaceFile(it->previous, it->target);
                else
                    QFile::remove(it->target);
            } else {
                QFile::remove(it->staged);
                if (!it->previous.isEmpty())
                    QFile::remove(it->previous);
            }
            if (!it->backup.isEmpty())
                QFile::remove(it->backup);
        }
        m_items.clear();
    }

    QString Error() const { return m_error; }

private:
    std::vector<Item> m_items;
    QString m_error;
};

// --- log ------------------------------------------------------------------------------------

bool CUpdateLog::Open(const QString& packagePath, long version)
{
    const QFileInfo fi(packagePath);
    m_file.setFileName(fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".log")));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        AfxMessageBox(m_file.errorString(), MB_OK | MB_ICONERROR);
        return false;
    }
    Line(AfxLoadString(IDS_UPDATE_LOG_HEADER)
             .arg(version, 3, 10, QLatin1Char('0'))
             .arg(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")))
         + QStringLiteral("\r\n"));
    return true;
}

void CUpdateLog::Line(const QString& text)
{
    if (!m_file.isOpen())
        return;
    QStringEncoder encode("windows-1251");
    m_file.write(encode(text + QStringLiteral("\r\n")));
    m_file.flush();
}

void CUpdateLog::End()
{
    if (!m_file.isOpen())
        return;
    Line(AfxLoadString(IDS_UPDATE_LOG_DONE));
    m_file.close();
}

// --- updater object -------------------------------------------------------------------------

namespace {
const IID IID_IBUpdater = {0x2F3E93B0, 0x25A7, 0x428F, {0x90, 0xCD, 0xEA, 0x69, 0x85, 0xAD, 0x83, 0x66}};
}

CBUpdater::CBUpdater(CUpdateLog* log) : m_log(log)
{
    EnableAutomation();
}

const DispatchMap& CBUpdater::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IBUpdater"), IID_IBUpdater);
        DispatchMapBuilder<CBUpdater>(m)
            .method(u"WriteLog", 1, &CBUpdater::WriteLog, {u"Msg"})
            .property(u"Fail", 2, &CBUpdater::GetFail, &CBUpdater::SetFail)
            .method(u"ExecSqlScript", 3, &CBUpdater::ExecSqlScript, {u"FileName"});
        return m;
    }();
    return map;
}

void CBUpdater::WriteLog(const QString& message)
{
    if (m_log)
        m_log->Line(message);
}

// The book runs only its own procedures, never SQL text from outside: a script file that is found
// is read whole, and that is the success the update is told of.
bool CBUpdater::ExecSqlScript(const QString& fileName)
{
    QString full;
    if (!CRedirect().GetFullName(fileName, full, true)) {
        WriteLog(AfxLoadString(IDS_UPDATE_FILE_NOT_FOUND).arg(full.isEmpty() ? fileName : full));
        return false;
    }
    QFile f(full);
    if (!f.open(QIODevice::ReadOnly)) {
        AfxMessageBox(f.errorString(), MB_OK | MB_ICONERROR);
        return false;
    }
    QString text;
    return extLoadAnsiTextFromFile(f, text);
}

// --- package --------------------------------------------------------------------------------

long AppBuildNumber()
{
    return extGetAppVersion().right(4).toLong();
}

void CUpdatePackage::failed()
{
    AfxMessageBox(AfxLoadString(IDS_UPDATE_FAILED), MB_OK | MB_ICONERROR);
}

bool CUpdatePackage::Apply(const QString& configName, const QString& versionParam)
{
    const QString ask =
        AfxLoadString(IDS_UPDATE_ASK).arg(QStringLiteral(" '7.4.%1'").arg(m_version, 5, 10, QLatin1Char('0')), configName);
    if (AfxMessageBox(ask, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;

    switch (m_zup.Open(m_path)) {
    case CZupFile::Ok: break;
    case CZupFile::CannotOpen: AfxMessageBox(m_zup.ErrorText(), MB_OK | MB_ICONERROR); return false;
    case CZupFile::NotAPackage:
    case CZupFile::Truncated: AfxMessageBox(AfxLoadString(IDS_UPDATE_NOT_A_PACKAGE).arg(m_path), MB_OK); return false;
    case CZupFile::BadName:
        AfxMessageBox(AfxLoadString(IDS_UPDATE_BAD_ENTRY_NAME).arg(m_zup.BadEntryName()), MB_OK);
        return false;
    }
    const ZUP_ENTRY* manifest = m_zup.Find(kManifest);
    if (!manifest) {
        AfxMessageBox(AfxLoadString(IDS_UPDATE_NO_MANIFEST), MB_OK);
        return false;
    }
    QByteArray manifestBytes;
    if (!m_zup.Read(*manifest, manifestBytes)) {
        AfxMessageBox(m_zup.ErrorText(), MB_OK | MB_ICONERROR);
        return false;
    }
    m_log.Open(m_path, m_version);
    m_log.Line(AfxLoadString(IDS_UPDATE_LOG_PACKAGE).arg(m_path));
    if (!checkManifest(manifestBytes))
        return false;
    CStagedFiles staged;
    if (!unpack(staged))
        return false;
    if (!staged.Place()) {
        m_log.Line(staged.Error());
        failed();
        return false;
    }
    // The files stay put back (by the staged set going out of scope) unless the script and the
    // record of the version both succeed.
    if (!runScript())
        return false;
    if (!DB_SetUpdateVersion(versionParam, m_version))
        return false;
    staged.Commit();
    m_log.End();
    return true;
}

bool CUpdatePackage::checkManifest(const QByteArray& manifest)
{
    QXmlStreamReader xml(fromAnsi(manifest));
    while (!xml.atEnd() && !xml.isStartElement())
        xml.readNext();
    const auto fail = [this] {
        failed();
        return false;
    };
    if (!xml.isStartElement() || xml.hasError())
        return fail();
    const QXmlStreamAttributes attrs = xml.attributes();
    // The whole document must be well-formed, not only its root element.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError() || !attrs.hasAttribute(QLatin1String("application")))
        return fail();
    if (attrs.value(QLatin1String("application")) != QLatin1String("zemvik7")) {
        const QString text = AfxLoadString(IDS_UPDATE_OTHER_PROGRAM);
        AfxMessageBox(text, MB_OK);
        m_log.Line(QString(text).remove(QLatin1Char('\n')));
        return fail();
    }
    if (attrs.hasAttribute(QLatin1String("required_build"))) {
        const long required = attrs.value(QLatin1String("required_build")).toLong();
        if (m_build < required) {
            const QString text = AfxLoadString(IDS_UPDATE_NEWER_BUILD)
                                     .arg(required, 3, 10, QLatin1Char('0'))
                                     .arg(m_build, 3, 10, QLatin1Char('0'));
            AfxMessageBox(text, MB_OK);
            m_log.Line(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
            return fail();
        }
    }
    return true;
}

bool CUpdatePackage::unpack(CStagedFiles& staged)
{
    CRedirect redirect;
    for (const QString& key : m_zup.Order()) {
        if (key == kManifest || key == kScript)
            continue;
        const ZUP_ENTRY& entry = m_zup.Entries()[key];
        QByteArray data;
        bool ok = m_zup.Read(entry, data);
        if (!ok)
            AfxMessageBox(m_zup.ErrorText(), MB_OK | MB_ICONERROR);
        QString target;
        if (ok) {
            m_log.Line(
                QStringLiteral("%1 %2=\"%3\"").arg(AfxLoadString(IDS_UPDATE_LOG_READ), QStringLiteral("file"), entry.name));
            if (!redirect.IsFileExists(entry.name) || !redirect.GetFullName(entry.name, target, false)) {
                // A new file: the first folder configured for its extension; the name is a plain
                // file name (checked when the package was opened), so it stays in that folder.
                const qsizetype dot = entry.name.lastIndexOf(QLatin1Char('.'));
                QString folder;
                ok = dot >= 0 && redirect.GetFirstPath(QStringLiteral("*.") + entry.name.mid(dot + 1), folder);
                target = ok ? QDir(folder).filePath(entry.name) : QString();
            }
        }
        if (ok && !staged.Stage(target, data)) {
            AfxMessageBox(staged.Error(), MB_OK | MB_ICONERROR);
            ok = false;
        }
        if (!ok) {
            staged.Rollback();
            failed();
            return false;
        }
        m_log.Line(
            QStringLiteral("%1 %2=\"%3\"").arg(AfxLoadString(IDS_UPDATE_LOG_WRITTEN), QStringLiteral("path"), target));
    }
    return true;
}

bool CUpdatePackage::runScript()
{
    const ZUP_ENTRY* script = m_zup.Find(kScript);
    if (!script)
        return true;
    QByteArray bytes;
    if (!m_zup.Read(*script, bytes)) {
        AfxMessageBox(m_zup.ErrorText(), MB_OK | MB_ICONERROR);
        return false;
    }
    m_log.Line(AfxLoadString(IDS_UPDATE_LOG_SCRIPT));
    auto* updater = new CBUpdater(&m_log);
    updater->ExternalAddRef(); // ours, to read the fail flag after the run
    COleVariant arg;
    arg.vt = VT_DISPATCH;
    arg.pdispVal = updater->GetIDispatch(false); // the argument's reference
    const HRESULT hr = extRunScriptStringAndCall(fromAnsi(bytes), QStringLiteral("Main"), &arg, 1);
    arg.Clear();
    const bool fail = updater->Failed();
    updater->ExternalRelease();
    if (FAILED(hr)) {
        m_log.Line(AfxLoadString(IDS_UPDATE_SCRIPT_FAILED));
        return false;
    }
    if (fail) {
        failed();
        return false;
    }
    return true;
}

// --- pass -----------------------------------------------------------------------------------

namespace {

class SlotQuery : public DBC_UPDATES_QUERY {
public:
    explicit SlotQuery(std::vector<UPDATES_PRM_INFO>& slotTable) : m_slots(slotTable) {}
    void OnRow(UPDATES_PRM_INFO* row) override
    {
        if (row->Index < 0 || row->Index > 9)
            return;
        UPDATES_PRM_INFO& slot = m_slots[size_t(row->Index)];
        const QString name = QString(row->Name);
        if (name.startsWith(QLatin1String("CONFIG_NAME"))) {
            slot.Text = QString(row->Text).left(255);
            slot.Index = row->Index;
        } else if (name.startsWith(QLatin1String("CONFIG_VERSION"))) {
            slot.Number = row->Number;
            slot.Index = row->Index;
        }
    }

private:
    std::vector<UPDATES_PRM_INFO>& m_slots;
};

} // namespace

namespace {

// The package that brings a configuration to the version: "trade_00004.zup".
QString packageName(const QString& config, long version)
{
    return QStringLiteral("%1_%2.zup").arg(config).arg(version, 5, 10, QLatin1Char('0')).toLower();
}

// The full name of the slot's next package; empty when its configuration is up to date.
QString nextPackage(const UPDATES_PRM_INFO& slot, long version)
{
    const QString config = QString(slot.Text);
    QString path;
    CRedirect redirect;
    const QString name = packageName(config, version);
    if (config.isEmpty() || !redirect.IsFileExists(name) || !redirect.GetFullName(name, path, false))
        return QString();
    return path;
}

std::vector<UPDATES_PRM_INFO> readSlots()
{
    // A fresh table for every read: nothing is left from a book opened earlier in this run.
    std::vector<UPDATES_PRM_INFO> slotTable(10);
    SlotQuery query(slotTable);
    query.QueryAll();
    return slotTable;
}

// "_before_update.zvb" prepares the book for the packages: it runs only when a package is about
// to be applied, and only once the administrator, told which module and which package, agrees.
// False when they refused (no package is applied then).
bool runBeforeUpdate(std::vector<UPDATES_PRM_INFO>& slotTable)
{
    CRedirect redirect;
    QString module;
    if (!redirect.IsFileExists(kBeforeUpdate) || !redirect.GetFullName(kBeforeUpdate, module, false))
        return true;
    QString package;
    for (const UPDATES_PRM_INFO& slot : slotTable)
        if (package.isEmpty())
            package = nextPackage(slot, slot.Number + 1);
    if (package.isEmpty())
        return true;
    if (AfxMessageBox(AfxLoadString(IDS_BEFORE_UPDATE_ASK).arg(module, package), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    extRunScriptFileAndCall(kBeforeUpdate, QStringLiteral("Main"), nullptr, 0);
    // The module may have changed what the book records of its configurations.
    slotTable = readSlots();
    return true;
}

} // namespace

bool ApplySlotUpdates(UPDATES_PRM_INFO& slot)
{
    const QString config = QString(slot.Text);
    for (;;) {
        const long version = slot.Number + 1;
        const QString path = nextPackage(slot, version);
        if (path.isEmpty())
            return true;
        CUpdatePackage package(path, version);
        package.m_build = AppBuildNumber();
        if (!package.Apply(config, QStringLiteral("CONFIG_VERSION%1").arg(slot.Index)))
            return false;
        slot.Number = version;
    }
}

bool RunConfigUpdates()
{
    if (!extIsAdminMode())
        return true;
    CIDataSource* ds = extGetIDataSource();
    if (ds->Lock(kUpdateLock) < 0)
        return true; // another administrator is updating this book now
    std::vector<UPDATES_PRM_INFO> slotTable = readSlots();
    // The first refusal or failure ends the pass: later slots wait for the next one.
    bool result = runBeforeUpdate(slotTable);
    for (UPDATES_PRM_INFO& slot : slotTable)
        result = result && ApplySlotUpdates(slot);
    ds->Unlock(kUpdateLock);
    return result;
}
