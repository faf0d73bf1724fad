#pragma once
// Configuration updates: each time an administrator opens a book, the configurations recorded in
// its ten slots (CONFIG_NAMEn, CONFIG_VERSIONn) look for the package of their next version
// through the redirect folders, and each package found is applied with the administrator's
// consent: its files go into the configuration folders, its update script runs with an updater
// object, and the new version is recorded in the book. A package is applied whole or not at
// all: files are staged first and put back when a later step fails; a replaced file keeps a
// backup; one administrator applies packages at a time.

#include "data/session/statistics.h"
#include "platform/com/automationobject.h"
#include "program/admin/zupfile.h"

#include <QFile>
#include <QString>

#include <memory>
#include <vector>

enum : UINT { IDS_UPDATE_ASK = 28295, IDS_BEFORE_UPDATE_ASK = 28297 };

// The package's log beside it ("<package>.log"), in ANSI text, each line ended by "\r\n".
class CUpdateLog {
public:
    bool Open(const QString& packagePath, long version);
    void Line(const QString& text);
    // Writes the end line and closes; nothing when not open.
    void End();
    bool IsOpen() const { return m_file.isOpen(); }
    ~CUpdateLog() { End(); }

private:
    QFile m_file;
};

// The object the update script gets: WriteLog, Fail, ExecSqlScript.
class CBUpdater : public CAutomationObject {
public:
    explicit CBUpdater(CUpdateLog* log);
    static const DispatchMap& dispatchMap();
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }

    void WriteLog(const QString& message);
    bool GetFail() { return m_fail; }
    void SetFail(bool fail) { m_fail = fail; }
    bool ExecSqlScript(const QString& fileName);
    bool Failed() const { return m_fail; }

private:
    CUpdateLog* m_log;
    bool m_fail = false;
};

class CUpdatePackage {
public:
    CUpdatePackage(const QString& path, long version) : m_path(path), m_version(version) {}

    // Applies the package after asking; false when refused or failed (the book is unchanged).
    bool Apply(const QString& configName, const QString& versionParam);
    // The program's build number that "required_build" is compared with.
    long m_build = 0;

private:
    bool checkManifest(const QByteArray& manifest);
    bool unpack(class CStagedFiles& staged);
    bool runScript();
    void failed();

    QString m_path;
    long m_version;
    CZupFile m_zup;
    CUpdateLog m_log;
};

// The program's build: the last four digits of its version text.
long AppBuildNumber();

// The update pass of a book's opening; true when nothing stopped it.
bool RunConfigUpdates();
// Applies the packages of one slot in version order; false when one failed or was refused.
bool ApplySlotUpdates(UPDATES_PRM_INFO& slot);
