// The Site object: what scripts learn of the element selected in the element tree.
#include "program/workview/tests/workviewfixture.h"
#include "program/shell/tests/scriptprobe.h"

#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/workview/comtreeview.h"
#include "program/workview/workpage.h"

namespace {

using Site = WorkViewTest;

TEST_F(Site, DescribesTheSelectedItem)
{
    ASSERT_TRUE(Open());
    extGetMainFrame()->SendMessage(WM_COMMAND, 30817, 0);   // the agents
    Pump();
    CComTreeView* tree = Page()->Tree();
    const auto& site = extShellObjectFactories().site;
    ASSERT_TRUE(site);

    tree->setCurrentItem(nullptr);
    EXPECT_EQ(site(), nullptr);

    // A group of the demo book and the first agent in it.
    QTreeWidgetItem* group = nullptr;
    for (int k = 0; k < tree->Root()->childCount() && !group; ++k)
        if (tree->Root()->child(k)->text(0) == QStringLiteral("Поставщики"))
            group = tree->Root()->child(k);
    ASSERT_NE(group, nullptr);
    group->setExpanded(true);
    ASSERT_GT(group->childCount(), 0);
    QTreeWidgetItem* agent = group->child(0);
    tree->setCurrentItem(agent);
    const long id = tree->ItemId(agent);

    ScriptProbe probe;
    probe.Add(QStringLiteral("S"), site());
    EXPECT_EQ(probe.Eval(QStringLiteral("S.Kind & \"|\" & S.ID & \"|\" & S.Type & \"|\" & S.Name & \"|\" & S.ParentID & \"|\" & "
                                        "S.IsShortcut & \"|\" & S.TypeName & \"|\" & S.RepElems.Count")),
              QStringLiteral("3|%1|1|%2|%3|False|Site|0").arg(id).arg(agent->text(0)).arg(tree->ItemId(group)).toStdString());
    // Operations need the collection of operations, which the program does not make yet.
    EXPECT_EQ(probe.Eval(QStringLiteral("E(\"x = S.Operations\") & \" \" & E(\"x = S.Selected\")")), "29018 29018");

    // An element the registry does not hold gives no name and type 0.
    CElementRegistry::ReleaseNode(etAgent, id);
    probe.Add(QStringLiteral("Bare"), site());
    EXPECT_EQ(probe.Eval(QStringLiteral("Bare.ID & \"|\" & Bare.Name & \"|\" & Bare.Type")), QStringLiteral("%1||0").arg(id).toStdString());
}

} // namespace
