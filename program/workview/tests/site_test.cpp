// The Site object: what scripts learn of the element selected in the element tree.
#include "program/workview/tests/workviewfixture.h"
#include "platform/script/engine.h"
#include "platform/script/value.h"

#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/operations/register.h"
#include "program/shell/objecthooks.h"
#include "program/workview/comtreeview.h"
#include "program/workview/workpage.h"

namespace {

using Site = WorkViewTest;

// Evaluates an expression of a script that sees the object as S; an error gives its number, and
// its description after a colon when `described`.
std::string eval(IDispatch* site, const QString& expression, bool described = false)
{
    vbs::Engine engine;
    engine.addNamedItem(QStringLiteral("S"), site);
    site->Release(); // the engine holds it now
    VARIANT r;
    VariantInit(&r);
    vbs::ScriptError error;
    if (!engine.evaluate(expression, &r, &error))
        return std::to_string(error.number) + (described ? ": " + error.description.toStdString() : std::string());
    const QString text = vbs::toStr(r);
    VariantClear(&r);
    return text.toStdString();
}

TEST_F(Site, DescribesTheSelectedItem)
{
    ASSERT_TRUE(Open());
    extGetMainFrame()->SendMessage(WM_COMMAND, 30817, 0); // the agents
    Pump();
    CComTreeView* tree = Page()->Tree();
    const auto& site = extAreaHook(&CWorkViewFactories::site);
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

    EXPECT_EQ(
        eval(site(), QStringLiteral("S.Kind & \"|\" & S.ID & \"|\" & S.Type & \"|\" & S.Name & \"|\" & S.ParentID & \"|\" & "
                                    "S.IsShortcut & \"|\" & S.TypeName & \"|\" & S.RepElems.Count")),
        QStringLiteral("3|%1|1|%2|%3|False|Site|0").arg(id).arg(agent->text(0)).arg(tree->ItemId(group)).toStdString());
    // The element's documents and the selected ones are the operations area's collections: without
    // that area the script is told which area is missing, not that the element is new.
    for (const char* member : {"S.Operations", "S.Selected"}) {
        const std::string answer = eval(site(), QString::fromLatin1(member), true);
        EXPECT_NE(answer.find("\"operations\" is not registered"), std::string::npos) << member << ": " << answer;
    }
    RegisterOperationObjects();
    EXPECT_EQ(eval(site(), QStringLiteral("S.Operations.TypeName & \"|\" & S.Selected.TypeName & \"|\" & "
                                          "S.Selected.Count")),
              "Operations|Operations|0");

    // An element the registry does not hold gives no name and type 0.
    CElementRegistry::ReleaseNode(etAgent, id);
    EXPECT_EQ(eval(site(), QStringLiteral("S.ID & \"|\" & S.Name & \"|\" & S.Type")),
              QStringLiteral("%1||0").arg(id).toStdString());
}

} // namespace
