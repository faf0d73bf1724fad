// What the user-dialog library keeps for the run (the designer's tools and current tool, the view
// being copied, the stand-in of the insert-control dialog) belongs to the context: a second
// context starts as the program does, and an ended one leaves nothing behind.
#include "base/foundation/tests/contextstates.h"
#include "dialogs/designer/dialogtools.h"
#include "dialogs/designer/dialogview.h"
#include "dialogs/dialogdoc.h"
#include "platform/core/context.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// `copied` stands for the view whose items are copied; it is never shown.
std::vector<ContextState> designerStates(CDialogView* copied)
{
    return {
        {"current tool", [] { CDialogTool::SetCurrentKind(5); }, [] { return CDialogTool::CurrentKind() != 0; }},
        {"view being copied", [copied] { CDialogView::SetSerializingView(copied); },
         [] { return CDialogView::SerializingView() != nullptr; }},
        {"insert-control stand-in", [] { CDialogDoc::ChooseControlHook() = [](GUID&) { return false; }; },
         [] { return bool(CDialogDoc::ChooseControlHook()); }},
    };
}

} // namespace

TEST(DesignerContexts, EachContextHasItsOwnState)
{
    CDialogView copied;
    ScopedContext first;
    ExpectEachContextHasItsOwn(designerStates(&copied));
}

TEST(DesignerContexts, AnEndedContextLeavesNothingForTheNext)
{
    CDialogView copied;
    ExpectAnEndedContextLeavesNothing(designerStates(&copied));
}

// Each context makes its own tools, in the same order, and ends them with it.
TEST(DesignerContexts, TheToolsAreTheContexts)
{
    ScopedContext first;
    const std::vector<CDialogTool*> tools = CDialogTool::Registry();
    ASSERT_EQ(tools.size(), 21u);
    EXPECT_EQ(tools.front()->m_nKind, 0); // the select tool
    CDialogTool::SetCurrentKind(17);
    ASSERT_NE(CDialogTool::Current(), nullptr);
    EXPECT_EQ(CDialogTool::Current(), tools[10]) << "the first tool of a kind is the one used";
    ScopedContext second;
    const std::vector<CDialogTool*>& own = CDialogTool::Registry();
    ASSERT_EQ(own.size(), tools.size());
    for (size_t i = 0; i < own.size(); ++i) {
        EXPECT_NE(own[i], tools[i]);
        EXPECT_EQ(own[i]->m_nKind, tools[i]->m_nKind);
    }
    EXPECT_EQ(CDialogTool::Current(), own[0]);
}
