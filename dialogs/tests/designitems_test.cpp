// Items as the designer user meets them: a damaged grid step, the tab strip's headers, pages and
// menus, and how the kinds look and edit in place.
#include "dialogs/tests/designertesting.h"

#include "base/ui/lookfeel.h"
#include "dialogs/designer/captionedit.h"
#include "dialogs/designer/designerids.h"
#include "dialogs/items/griditem.h"
#include "dialogs/items/meteritem.h"
#include "dialogs/items/olecolor.h"
#include "dialogs/items/pictureitem.h"
#include "dialogs/items/staticitems.h"
#include "dialogs/items/tabitem.h"
#include "platform/com/olepicture.h"
#include "platform/ui/resources.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QTest>

namespace {

// A dialog file whose grid steps lie outside 1-20 opens with the nearest allowed steps, and a
// copy pasted over its original still moves off it (a step of 0 pasted for ever).
TEST_F(DesignerTest, ADamagedGridStepOpensInRangeAndAPasteStillMoves)
{
    struct Case {
        QSize stored, read;
    };
    const QString file = dir.filePath(QStringLiteral("grid.zdg"));
    for (const Case& c : {Case{{0, 0}, {1, 1}}, Case{{100, -3}, {20, 1}}}) {
        SCOPED_TRACE(c.stored.width());
        doc->m_sizeGrid = c.stored;
        doc->SetPathName(file, FALSE);
        command(ID_FILE_SAVE);
        extGetDialogManager()->Cleanup();
        doc = extGetDialogManager()->OpenDialog(file, 1);
        ASSERT_TRUE(doc);
        view = dynamic_cast<CDialogView*>(doc->GetFirstView());
        frame = dynamic_cast<CDialogFrame*>(view->GetParentFrame());
        ASSERT_EQ(doc->m_sizeGrid, c.read);
        CDialogItem* original = doc->m_items.front();
        view->SelectItem(original, false);
        command(ID_EDIT_COPY);
        command(ID_EDIT_PASTE);
        DlgRect moved = original->m_rect;
        moved.offset(c.read.width(), c.read.height());
        EXPECT_EQ(doc->m_items.back()->m_rect, moved);
    }
}
} // namespace
