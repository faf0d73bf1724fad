#pragma once
// The document lists' tests: the program started on the demo book with the work views, the
// document objects and the element collections, and the steps a user takes in the tree and the
// documents tab.
#include "program/shell/tests/programtest.h"
#include "program/shell/tests/scriptprobe.h"

#include "base/foundation/elementtype.h"
#include "base/scripteditor/vbeditmanager.h"
#include "data/access/acl.h"
#include "data/documents/binders.h"
#include "data/documents/folders.h"
#include "data/operations/store.h"
#include "data/session/datasource.h"
#include "platform/ui/docview.h"
#include "program/documents/doclistctrl.h"
#include "program/documents/extlistctrl.h"
#include "program/documents/register.h"
#include "program/operations/register.h"
#include "program/shell/defaultview.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/templates/collections.h"
#include "program/workview/comtreeview.h"
#include "program/workview/tabview.h"
#include "program/workview/workpage.h"

#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace doclist_test {

class DocList : public ProgramTest {
protected:
    void RegisterAreas() override
    {
        RegisterElementCollections();
        RegisterOperationObjects();
        RegisterDocumentObjects();
        InstallWorkViews();
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        extGetMainFrame()->widget()->resize(1000, 700);
        extGetMainFrame()->widget()->show();
        Pump();
    }
    void TearDown() override
    {
        m_probe.reset();
        ProgramTest::TearDown();
        CDefaultView::WorkPageFactoryHook() = nullptr;
    }

    CWorkViewPage* page() const
    {
        auto* view = dynamic_cast<CDefaultView*>(extGetMainFrame()->GetActiveView());
        return view ? dynamic_cast<CWorkViewPage*>(view->WorkPage()) : nullptr;
    }
    CDocListCtrl* list() const { return dynamic_cast<CDocListCtrl*>(page()->Tabs()->DocumentList()); }
    // Shows a view of the folders tree: one of its document views, or a folder.
    void showVirtual(UINT command)
    {
        extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_FOLDERS, 0);
        Pump();
        ASSERT_TRUE(page()->Tree()->SelectVirtual(command));
        Pump();
    }
    // A saved document (or an operation without a form) dated today, of one row.
    long saveNew(const QString& name, const QString& docNo, int sum, long folder = 0)
    {
        EXPECT_EQ(run(QStringLiteral(
                          "Set o = Workarea.CreateOperation\n o.Name = \"%1\" : o.DocNo = \"%2\" : o.Date = Date\n"
                          " o.Trans(1).AccDbID = Workarea.GetAccID(\"62\") : o.Trans(1).AccCrID = Workarea.GetAccID(\"90\")\n"
                          " o.Trans(1).Sum = %3 : o.Sum = %3\n ok = o.Save")
                          .arg(name, docNo)
                          .arg(sum)),
                  "");
        EXPECT_EQ(eval(QStringLiteral("ok")), "True") << qPrintable(m_messages.join(QLatin1Char('\n')));
        const long id = std::stol(eval(QStringLiteral("o.ID")));
        if (folder) {
            EXPECT_TRUE(DB_Operation_Move({id}, folder));
        }
        return id;
    }
    // The first real folder at the top of the folders tree, announced to the views; one is made
    // in a book that has none.
    long showFirstFolder()
    {
        extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_FOLDERS, 0);
        Pump();
        CComTreeView* tree = page()->Tree();
        const auto firstFolder = [tree]() -> QTreeWidgetItem* {
            for (int k = 0; k < tree->Root()->childCount(); ++k) {
                QTreeWidgetItem* item = tree->Root()->child(k);
                if (tree->ItemId(item) && !item->data(0, CComTreeView::VirtualRole).toUInt())
                    return item;
            }
            return nullptr;
        };
        if (!firstFolder()) {
            EXPECT_NE(SHORT_FOLDER_INFO::DB_CreateNew(0, 1, QStringLiteral("Договоры"), GUID_NULL), 0);
            tree->SwitchKind(ID_VIEW_AGENTS, QString());
            tree->SwitchKind(ID_VIEW_FOLDERS, QString());
            Pump();
        }
        QTreeWidgetItem* item = firstFolder();
        if (!item)
            return 0;
        tree->setCurrentItem(item);
        tree->AnnounceNow();
        Pump();
        return tree->ItemId(item);
    }
    // The folder `id` (at the top of the tree) as the tree's current item, the tree read anew.
    bool showFolder(long id)
    {
        extGetMainFrame()->SendMessage(WM_COMMAND, ID_VIEW_FOLDERS, 0);
        Pump();
        CComTreeView* tree = page()->Tree();
        tree->SwitchKind(ID_VIEW_AGENTS, QString());
        tree->SwitchKind(ID_VIEW_FOLDERS, QString());
        Pump();
        for (int k = 0; k < tree->Root()->childCount(); ++k)
            if (tree->ItemId(tree->Root()->child(k)) == id) {
                tree->setCurrentItem(tree->Root()->child(k));
                tree->AnnounceNow();
                Pump();
                return true;
            }
        return false;
    }
    int rowOf(long id) const { return list()->FindRow(quint32(id)); }
    CExtListCtrl* files() const { return dynamic_cast<CExtListCtrl*>(page()->Tabs()->FileList()); }
    // A file of the test's folder with the text, attached to the element shown: its attachment.
    long attachNew(const QString& name, const QByteArray& text = {})
    {
        QFile file(TestFolder() + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        files()->AddFiles({file.fileName()}, true, false);
        return long(files()->Model()->RowAt(files()->Model()->RowCount() - 1).key);
    }
    // Whether the script editor has the file open.
    static bool editingInTheScriptEditor(const QString& path)
    {
        if (CDocTemplate* editors = extGetScriptEditManager()->Template())
            for (CDocument* doc : editors->Documents())
                if (QFileInfo(doc->GetPathName()) == QFileInfo(path))
                    return true;
        return false;
    }
    QString text(long id, int column) const
    {
        const int row = rowOf(id);
        return row < 0 ? QString() : list()->Model()->RowAt(row).texts[size_t(column)];
    }
    void select(CDocListCtrl* l, const std::vector<long>& ids)
    {
        l->DeselectAllItems();
        for (long id : ids) {
            const QModelIndex index = l->Model()->index(l->FindRow(quint32(id)), 1);
            l->ReportView()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    static void asUser()
    {
        extGetIDataSource()->Mode &= ~CIDataSource::ModeAdmin;
        extGetAcl().Clear();
        extGetAcl().EnableElement(etFolder, 0, aclVisible | acl1000 | acl2000 | acl4000 | acl8000);
        extGetAcl().EnableElement(etDatabase, 4, ACL_COMMON_FLAGS(0xFFFF));
    }
    long newBinder(const QString& name)
    {
        SHORT_BINDER_INFO binder;
        binder.Name = name;
        binder.Type = 1;
        EXPECT_TRUE(binder.DB_CreateNew(0, GUID_NULL));
        return binder.ID;
    }
};

} // namespace doclist_test
