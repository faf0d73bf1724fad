// Report elements: the reports of an element as scripts list, create, rename and remove them.
#include "program/shell/tests/shellfixture.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/foundation/elementtype.h"
#include "data/reference/agents.h"
#include "data/reference/entities.h"
#include "data/reports/reportdefs.h"
#include "platform/com/connpoint.h"
#include "program/shell/mainframe.h"
#include "program/shell/repelems.h"
#include "program/shell/reporthash.h"
#include "program/shell/workarea.h"

namespace {

using RepElems = ShellTest;

// A report of every agent, stored directly.
long reportForAllAgents(const QString& name)
{
    SHORT_REPORT_INFO all;
    all.Name = name;
    all.Type = 13;
    all.RepX = short(SHORT_REPORT_INFO::ElementType2RepX(etAgent) + 100);
    return all.DB_CreateNewExternal(QStringLiteral("all.zvb")) ? all.ID : 0;
}

// A handler of the work area's events that sets Lock on OnReportStart and keeps its arguments.
class ReportStartSink final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        *ppv = static_cast<IDispatch*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override
    {
        if (id != 16 || params->cArgs != 5)
            return S_OK;
        // Arguments arrive last first: Lock, RepID, RepKind, KindID, Kind.
        for (UINT i = 1; i < 5; ++i)
            seen = vbs::toStr(params->rgvarg[i]) + (seen.isEmpty() ? QString() : QStringLiteral(" ")) + seen;
        VARIANT* lock = params->rgvarg[0].pvarVal;
        lock->vt = VT_BOOL;
        lock->boolVal = VARIANT_TRUE;
        return S_OK;
    }
    QString seen;
};

TEST_F(RepElems, CreateListRenameAndRemove)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    // An entity: the agents carry a report of the whole kind in another test.
    const long entity = SHORT_ENTITY_INFO::DB_CreateNew(0, 1001, QStringLiteral("С отчетами"), GUID_NULL);
    ASSERT_NE(entity, 0);
    ScriptProbe probe;
    probe.Add(QStringLiteral("R"), CreateRepElems(etEntity, entity));
    EXPECT_EQ(probe.Eval(QStringLiteral(
                  "R.Count & \" \" & E(\"x = R.Create(10, \"\"x\"\")\") & \" \" & E(\"x = R.Create(24, \"\"x\"\")\")")),
              "0 10000 10000");

    // A new report belongs to the listed element and keeps the file of a file-based type.
    EXPECT_EQ(probe.Eval(QStringLiteral(
                  "R.Create(13, \"Отчет\", \"rep.zvb\").Kind & \" \" & R(1).KindID & \" \" & R(1).Type & \" \" & "
                  "R(1).FileName & \" \" & R.Count")),
              QStringLiteral("4 %1 13 rep.zvb 1").arg(entity).toStdString());
    EXPECT_EQ(probe.Eval(
                  QStringLiteral("E(\"x = R.Item(0)\") & \" \" & E(\"x = R(2)\") & \" \" & E(\"x = R.Remove(2)\")")),
              "10000 10000 10000");

    // A name put changes the object only: listing again shows the stored name.
    probe.Run(QStringLiteral("R(1).Name = \"Другое\""));
    EXPECT_EQ(probe.Eval(QStringLiteral("R(1).Name")), "Другое");
    probe.Add(QStringLiteral("Again"), CreateRepElems(etEntity, entity));
    EXPECT_EQ(probe.Eval(QStringLiteral("Again.Count & \" \" & Again(1).Name")), "1 Отчет");

    // Loading one by id; an unknown id gives nothing.
    const long id = std::stol(probe.Eval(QStringLiteral("R(1).ID")));
    IDispatch* one = LoadRepElem(id);
    ASSERT_NE(one, nullptr);
    probe.Add(QStringLiteral("One"), one);
    EXPECT_EQ(probe.Eval(QStringLiteral("One.Name & \" \" & One.Kind & \" \" & One.FileName")), "Отчет 4 rep.zvb");
    EXPECT_EQ(LoadRepElem(987654), nullptr);

    // Removing deletes the definition.
    EXPECT_EQ(probe.Eval(QStringLiteral("R.Remove(1) & \" \" & R.Count")), "True 0");
    probe.Add(QStringLiteral("Third"), CreateRepElems(etEntity, entity));
    EXPECT_EQ(probe.Eval(QStringLiteral("Third.Count")), "0");
}

TEST_F(RepElems, ReportsOfAWholeKind)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Любой"), GUID_NULL);
    ASSERT_NE(reportForAllAgents(QStringLiteral("Для всех")), 0);
    ScriptProbe probe;
    // An element lists the reports of its whole kind; the kind's root does not.
    probe.Add(QStringLiteral("Own"), CreateRepElems(etAgent, agent));
    probe.Add(QStringLiteral("Root"), CreateRepElems(etAgent, 0));
    EXPECT_EQ(probe.Eval(QStringLiteral("Own.Count & \" \" & Own(1).Name & \" \" & Own(1).Kind & \" \" & Root.Count")),
              "1 Для всех 3 0");
    // A wizard's definition runs through the report library, without an error for the script.
    EXPECT_EQ(probe.Eval(QStringLiteral("E(\"Own.Create(11, \"\"Мастер\"\").RunReport\")")), "0");
}

// A listing enters each report into the work area's report map, from which reports are run and
// the reports list draws its rows; the map empties when the book closes.
TEST_F(RepElems, ListingFillsTheWorkAreasReportMap)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("С картой"), GUID_NULL);
    const long all = reportForAllAgents(QStringLiteral("Для всех"));
    ASSERT_NE(all, 0);
    CReportHash& map = extGetWorkArea()->m_reportHash;
    map.RemoveAll();
    ScriptProbe probe;
    probe.Add(QStringLiteral("R"), CreateRepElems(etAgent, agent));
    EXPECT_EQ(probe.Eval(QStringLiteral("R.Count")), "1");
    const CReportElem* elem = map.Find(all);
    ASSERT_NE(elem, nullptr);
    EXPECT_EQ(elem->id, all);
    EXPECT_EQ(elem->name, QStringLiteral("Для всех"));
    EXPECT_EQ(elem->kind, 13);
    EXPECT_EQ(elem->type, SHORT_REPORT_INFO::ElementType2RepX(etAgent) + 100);

    m_answers = {IDOK};
    extGetMainFrame()->SendMessage(WM_COMMAND, ID_CLOSE_DATABASE);
    ASSERT_FALSE(extGetWorkArea()->m_bOpen);
    EXPECT_EQ(map.Find(all), nullptr);
}

TEST_F(RepElems, OnReportStartCanStopTheRun)
{
    ASSERT_TRUE(Start({DemoUdl()}));
    const long agent = SHORT_AGENT_INFO::DB_CreateNew(0, 1, QStringLiteral("Запуск"), GUID_NULL);
    ScriptProbe probe;
    probe.Add(QStringLiteral("R"), CreateRepElems(etAgent, agent));
    const std::string id = probe.Eval(QStringLiteral("R.Create(11, \"Мастер\").ID"));

    CWorkArea* area = extGetWorkArea();
    GUID events = GUID_NULL;
    area->GetGUID(CScriptDocument::guidEvents, events);
    CConnectionPoint* point = area->FindConnectionPoint(events);
    ASSERT_NE(point, nullptr);
    ReportStartSink sink;
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    // Locked, the report does not run.
    EXPECT_EQ(probe.Eval(QStringLiteral("E(\"R(R.Count).RunReport\")")), "0");
    EXPECT_EQ(sink.seen, QStringLiteral("3 %1 100 %2").arg(agent).arg(QString::fromStdString(id)));
    point->Unadvise(cookie);
}

} // namespace
