// Project items on both engines as scripts reach them through the work area's members: the lists
// of one type with their search and sort, the items' properties, saving and links, the cache's
// look-ups, and the cache emptied when the program closes a book.
#include "program/shell/tests/scriptprobe.h"
#include "program/shell/tests/programtest.h"

#include "data/operations/autonum.h"
#include "data/templates/forms.h"
#include "data/templates/templates.h"
#include "data/tests/dbfixture.h"
#include "dialogs/dialogdoc.h"
#include "dialogs/dialogmanager.h"
#include "outside/forms/formdoc.h"
#include "outside/forms/formmanager.h"
#include "platform/com/errorinfo.h"
#include "platform/ui/modal.h"
#include "program/accounts/autonum.h"
#include "program/accounts/register.h"
#include "program/operations/formitems.h"
#include "program/shell/elements.h"
#include "program/shell/workarea.h"
#include "program/shell/workareamembers.h"
#include "program/templates/collections.h"
#include "program/templates/formitem.h"
#include "program/templates/projectitems.h"

#include <QTemporaryDir>

namespace {

long registered(short type, const QString& name, const QString& file)
{
    FORM_ITEM_INFO item;
    item.Type = type;
    item.Name = name;
    item.FileName = file;
    EXPECT_TRUE(DB_Form_CreateNew(item)) << name.toStdString();
    return item.ID;
}

// A work-area member as the shell calls it, its object handed on with the member's reference.
IDispatch* member(const QString& name, std::vector<COleVariant> args = {})
{
    COleVariant value = CallWorkAreaMember(name, args);
    if (value.vt != VT_DISPATCH)
        return nullptr;
    IDispatch* object = value.pdispVal;
    value.vt = VT_EMPTY; // the caller takes the variant's reference
    return object;
}

class ProjectItemsTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        if (IsSkipped())
            return;
        RegisterElementCollections();
        RegisterAccountObjects();
        AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            m_boxes << text;
            return IDOK;
        });
        ASSERT_TRUE(opened());
        // Two forms, a dialog whose name also holds the forms' word, a sheet and a module.
        m_invoice = registered(FORM_ITEM_INFO::kForm, QStringLiteral("Счёт"), QStringLiteral("C:\\Forms\\Invoice.zfm"));
        m_act = registered(FORM_ITEM_INFO::kForm, QStringLiteral("Акт"), QStringLiteral("act.zfm"));
        m_dialog = registered(FORM_ITEM_INFO::kDialog, QStringLiteral("Счёт и акт"), QStringLiteral("pick.zdg"));
        registered(FORM_ITEM_INFO::kSheet, QStringLiteral("Ведомость"), QStringLiteral("sheet.zsh"));
        m_module = registered(FORM_ITEM_INFO::kModule, QStringLiteral("Расчёт"), QStringLiteral("calc.zvb"));
    }
    void TearDown() override
    {
        ReleaseFormItems();
        ResetAutonumNames();
        AfxSetMessageBoxHook(nullptr);
        DbFixture::TearDown();
    }

    ScriptProbe m_probe;
    QStringList m_boxes;
    long m_invoice = 0, m_act = 0, m_dialog = 0, m_module = 0;
};
ZDB_BOTH_ENGINES(ProjectItemsTest);

TEST_P(ProjectItemsTest, OperationsTakeTheirFormFromTheCachedItem)
{
    m_probe.Add(QStringLiteral("Item"), member(QStringLiteral("ProjectItem"), {COleVariant(LONG(m_invoice))}));
    ASSERT_EQ(m_probe.Eval(QStringLiteral("E(\"Item.ShortName = \"\"СЧ\"\"\") & Item.Save()")), "0True");
    CFormItemInfo info;
    ASSERT_TRUE(FindFormItem(m_invoice, info));
    EXPECT_EQ(info.type, FORM_ITEM_INFO::kForm);
    EXPECT_EQ(info.shortName, QStringLiteral("СЧ"));
    EXPECT_EQ(info.folderId, GetFormItem(m_invoice)->m_folderId);
    EXPECT_FALSE(FindFormItem(m_invoice + 1000, info));
    EXPECT_FALSE(FindFormItem(0, info));
}

TEST_P(ProjectItemsTest, ListsOfOneTypeFindSortAndHandOutTheCachedItems)
{
    m_probe.Add(QStringLiteral("Forms"), member(QStringLiteral("ProjectItems"), {COleVariant(SHORT(1))}));
    m_probe.Run(
        QStringLiteral("Function Names(c)\n For Each x In c : Names = Names & x.Name & \",\" : Next\nEnd Function"));
    // Ordered by name; items are the cache's own objects.
    EXPECT_EQ(m_probe.Eval(
                  QStringLiteral("Forms.Count & \" \" & Names(Forms) & \" \" & Forms.TypeName & \" \" & Forms.IsEmpty")),
              "2 Акт,Счёт, ProjectItems False");
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Forms(2).ID")), std::to_string(m_invoice));
    // The types are 1 to 4.
    for (const SHORT type : {SHORT(0), SHORT(5)})
        try {
            member(QStringLiteral("ProjectItems"), {COleVariant(type)});
            ADD_FAILURE() << "type " << type;
        } catch (const COleDispatchException& error) {
            EXPECT_EQ(error.m_wCode, 10000) << "type " << type;
        }
    CFormItem* invoice = GetFormItem(m_invoice);
    ASSERT_NE(invoice, nullptr);
    m_probe.Add(QStringLiteral("Same"), member(QStringLiteral("ProjectItem"), {COleVariant(LONG(m_invoice))}));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Same Is Forms(2)")), "True");
    EXPECT_EQ(m_probe.Eval(QStringLiteral("E(\"x = Forms(0)\") & \" \" & E(\"x = Forms(3)\")")), "10000 10000");

    // A file by its whole stored name (letter case aside), or by name and extension alone.
    EXPECT_EQ(m_probe.Eval(QStringLiteral("(Forms.FindFile(\"invoice.ZFM\", 1) Is Same) & \" \" & "
                                          "(Forms.FindFile(\"invoice.zfm\") Is Nothing) & \" \" & "
                                          "(Forms.FindFile(\"c:\\forms\\INVOICE.zfm\") Is Same) & \" \" & "
                                          "(Forms.FindFile(\"/other/Invoice.zfm\", 1) Is Same)")),
              "True True True True");

    // Sorts: by id, by file name, and a field outside 1..5 refused.
    m_probe.Run(QStringLiteral("Forms.Sort 5"));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Names(Forms)")), "Счёт,Акт,");
    m_probe.Run(QStringLiteral("Forms.Sort 4, 1"));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Names(Forms) & E(\"Forms.Sort 6\") & E(\"Forms.Sort 0\")")),
              "Акт,Счёт,1000010000");

    // Every type by the work area's numbering (type + 1); a type above the modules refused.
    m_probe.Add(QStringLiteral("Modules"), member(QStringLiteral("ProjectItems"), {COleVariant(SHORT(4))}));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Modules.Count & \" \" & Modules(1).FileName & \" \" & Modules(1).Type")),
              "1 calc.zvb 3");
    EXPECT_THROW(CreateProjectItems(4), COleDispatchException);
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Forms.Application Is Nothing")), "True"); // no program here
}

TEST_P(ProjectItemsTest, PropertiesMarkTheItemModifiedAndSaveWritesTheRegistry)
{
    m_probe.Add(QStringLiteral("Item"), member(QStringLiteral("ProjectItem"), {COleVariant(LONG(m_act))}));
    // A value equal to the current one changes nothing; Save of an unchanged item writes nothing.
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Item.Save() & \" \" & Item.Modified")), "True False");
    m_probe.Run(QStringLiteral("Item.Name = \"Акт\" : Item.FolderID = 0"));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Item.Modified & \" \" & Item.TypeName & \" \" & (E(\"Item.ID = 5\") <> 0)")),
              "False ProjectItem True");
    EXPECT_EQ(m_probe.Run(QStringLiteral("Item.Name = \"Акт сверки\" : Item.ShortName = \"АКТ-СВЕРКИ-ВЗАИМНЫХ\" : "
                                         "Item.Tag = \"ACT\" : Item.Memo = \"по договору\"")),
              "");
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Item.Modified & \" \" & Item.Save() & \" \" & Item.Modified")),
              "True True True");

    // The registry has it: a reread cache gives the saved texts (the short name at its width).
    ReleaseFormItems();
    const CFormItem* reread = GetFormItem(m_act);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->m_name, QStringLiteral("Акт сверки"));
    EXPECT_EQ(reread->m_shortName, QStringLiteral("АКТ-СВЕРКИ-ВЗАИМ"));
    EXPECT_EQ(reread->m_tag, QStringLiteral("ACT"));
    EXPECT_EQ(reread->m_memo, QStringLiteral("по договору"));
    EXPECT_EQ(GetFormItemName(m_act), QStringLiteral("Акт сверки"));
    EXPECT_TRUE(GetFormItemName(987654).isEmpty());
    EXPECT_EQ(GetFormItem(0), nullptr);

    // The autonumbering rule and the templates bound to the item.
    FORM_AUTONUM_INFO rule;
    rule.Name = QStringLiteral("Акты");
    rule.Prefix = QStringLiteral("А-");
    ASSERT_TRUE(rule.DB_Save());
    const long tml = SHORT_TEMPLATE_INFO::DB_CreateNew(0, 1, QStringLiteral("Акт выполненных работ"), GUID_NULL);
    FULL_TEMPLATE_INFO bound;
    bound.ID = tml;
    ASSERT_EQ(bound.DB_Load(), LoadResultLoaded);
    bound.FormID = m_act;
    ASSERT_TRUE(bound.DB_Save());
    m_probe.Add(QStringLiteral("Again"), member(QStringLiteral("ProjectItem"), {COleVariant(LONG(m_act))}));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("(Again.Autonum Is Nothing) & \" \" & Again.Templates.Count")), "True 1");
    m_probe.Run(QStringLiteral("Again.AutonumID = ") + QString::number(rule.ID));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Again.Autonum.Prefix & \" \" & Again.Templates(1).Name")),
              "А- Акт выполненных работ");
    EXPECT_EQ(GetAutonumName(rule.ID), QStringLiteral("Акты"));

    // Parameters of the item, kept by the book: one collection per item object.
    ASSERT_EQ(m_probe.Run(QStringLiteral("Set P = Again.Params.Create(8, \"Бланк\") : P.Value = \"ф. 2\"")), "");
    EXPECT_EQ(m_probe.Eval(QStringLiteral("(Again.Params Is Again.Params) & \" \" & (Again.Params.Parent Is Again)")),
              "True True");
    ReleaseFormItems();
    m_probe.Add(QStringLiteral("Third"), member(QStringLiteral("ProjectItem"), {COleVariant(LONG(m_act))}));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Third.Params.Count & \" \" & Third.Params(1).Value")), "1 ф. 2");
}

// A dialog item compiles into the packed form of its dialog; a file that is not there fails.
TEST_P(ProjectItemsTest, ADialogItemCompilesItsDialog)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("choice.zdg"));
    const QString target = dir.filePath(QStringLiteral("choice.zdc"));
    auto* doc = new CDialogDoc;
    ASSERT_TRUE(doc->OnNewDocument());
    ASSERT_TRUE(doc->OnSaveDocument(source));
    doc->ExternalRelease();
    const long item = registered(FORM_ITEM_INFO::kDialog, QStringLiteral("Выбор"), source);
    m_probe.Add(QStringLiteral("Item"), member(QStringLiteral("ProjectItem"), {COleVariant(LONG(item))}));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Item.Compile(\"") + target + QStringLiteral("\")")), "True");
    EXPECT_TRUE(CDialogManager::IsCompiledDialogFile(target));
    EXPECT_FALSE(CDialogManager::IsCompiledDialogFile(source));

    m_probe.Add(QStringLiteral("Missing"), member(QStringLiteral("ProjectItem"), {COleVariant(LONG(m_dialog))}));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Missing.Compile(\"") + dir.filePath(QStringLiteral("pick.zdc"))
                           + QStringLiteral("\")")),
              "False");
}

// A form item compiles into a compiled form; opening the item shows its form in the designer, once.
TEST_P(ProjectItemsTest, AFormItemCompilesAndOpensItsForm)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("order.zfm"));
    const QString target = dir.filePath(QStringLiteral("order.zfc"));
    auto* doc = new CFormDoc;
    ASSERT_TRUE(doc->OnNewDocument());
    ASSERT_TRUE(doc->OnSaveDocument(source));
    doc->ExternalRelease();
    const long item = registered(FORM_ITEM_INFO::kForm, QStringLiteral("Заказ"), source);
    m_probe.Add(QStringLiteral("Item"), member(QStringLiteral("ProjectItem"), {COleVariant(LONG(item))}));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Item.Compile(\"") + target + QStringLiteral("\")")), "True");
    bool compiled = false;
    EXPECT_TRUE(CFormManager::IsFormFile(target, &compiled));
    EXPECT_TRUE(compiled);

    CFormManager::EnableDesigner();
    GetFormItem(item)->Open();
    GetFormItem(item)->Open();
    const auto designed = extGetFormManager()->DesignedForms();
    extGetFormManager()->Cleanup();
    CFormManager::DisableDesigner();
    ASSERT_EQ(designed.size(), 1u);
    EXPECT_TRUE(m_boxes.isEmpty()) << qPrintable(m_boxes.join(u'\n'));
}

TEST_P(ProjectItemsTest, LinksReachBothEndsAndTheirListsCannotCreate)
{
    m_probe.Add(QStringLiteral("A"), member(QStringLiteral("ProjectItem"), {COleVariant(LONG(m_invoice))}));
    m_probe.Add(QStringLiteral("B"), member(QStringLiteral("ProjectItem"), {COleVariant(LONG(m_dialog))}));
    // B reads its links first; A's new incoming link from B shows at B's outgoing end.
    EXPECT_EQ(m_probe.Eval(QStringLiteral("B.Linked(False).Count")), "0");
    EXPECT_EQ(m_probe.Eval(QStringLiteral("A.AddLink(True, B.ID) & \" \" & A.AddLink(False, ")
                           + QString::number(m_module) + QStringLiteral(")")),
              "True True");
    EXPECT_EQ(m_probe.Eval(QStringLiteral("(A.Linked(True)(1) Is B) & \" \" & B.Linked(False)(1).ID & \" \" & "
                                          "A.Linked(False)(1).Name")),
              "True " + std::to_string(m_invoice) + " Расчёт");
    // The module's links come from the registry when it reads them later.
    m_probe.Add(QStringLiteral("M"), member(QStringLiteral("ProjectItem"), {COleVariant(LONG(m_module))}));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("M.Linked(True)(1) Is A")), "True");
    EXPECT_EQ(m_probe.Eval(QStringLiteral("E(\"A.Linked(True).Create \"\"x\"\", \"\"x.zfm\"\"\")")), "10000");

    EXPECT_EQ(m_probe.Eval(QStringLiteral("A.RemoveLink(True, B.ID) & \" \" & A.Linked(True).Count & \" \" & "
                                          "B.Linked(False).Count")),
              "True 0 0");
    ReleaseFormItems();
    std::vector<long> in, out;
    ASSERT_TRUE(FORM_ITEM_INFO::LoadLinks(m_invoice, in, out));
    EXPECT_TRUE(in.empty());
    EXPECT_EQ(out, std::vector<long>({m_module}));
}

TEST_P(ProjectItemsTest, CreateAndRemoveGoThroughTheRegistryAndTheCache)
{
    m_probe.Add(QStringLiteral("Sheets"), member(QStringLiteral("ProjectItems"), {COleVariant(SHORT(3))}));
    m_probe.Run(QStringLiteral("Set n = Sheets.Create(\"Новая\", \"new.zsh\")"));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Sheets.Count & \" \" & n.Type & \" \" & n.FileName & \" \" & n.Modified")),
              "2 2 new.zsh False");
    const long created = std::stol(m_probe.Eval(QStringLiteral("n.ID")));
    ASSERT_NE(GetFormItem(created), nullptr);

    // An id not in the list still leaves the registry and the cache; the script's object stays.
    m_probe.Add(QStringLiteral("Held"), member(QStringLiteral("ProjectItem"), {COleVariant(LONG(m_module))}));
    m_probe.Run(QStringLiteral("Sheets.RemoveID ") + QString::number(m_module));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Sheets.Count & \" \" & Held.Name")), "2 Расчёт");
    EXPECT_EQ(GetFormItem(m_module), nullptr);
    ReleaseFormItems();
    EXPECT_EQ(GetFormItem(m_module), nullptr);
    EXPECT_NE(GetFormItem(created), nullptr);
    m_probe.Run(QStringLiteral("Sheets.RemoveID ") + QString::number(created));
    EXPECT_EQ(m_probe.Eval(QStringLiteral("Sheets.Count")), "1");
}

TEST_P(ProjectItemsTest, LookUpsByNameTypeAndTheWorkAreaModule)
{
    long id = -1;
    // A text that names both a form and a dialog finds the form.
    ASSERT_TRUE(FindFormOrDialogByName(QStringLiteral("счёт"), id));
    EXPECT_EQ(id, m_invoice);
    ASSERT_TRUE(FindFormOrDialogByName(QStringLiteral("и акт"), id));
    EXPECT_EQ(id, m_dialog);
    ASSERT_TRUE(FindFormOrDialogByName(QString(), id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(FindFormOrDialogByName(QStringLiteral("Ведомость"), id));
    ASSERT_EQ(m_boxes.size(), 1);

    std::vector<long> dialogs;
    CollectFormItemsByType(FORM_ITEM_INFO::kDialog, dialogs);
    EXPECT_EQ(dialogs, std::vector<long>({m_dialog}));
    std::vector<long> all;
    GetAllFormItemIDs(all);
    EXPECT_EQ(all.size(), 5u);

    ELEMENT_TEXT_REQUEST request;
    request.ID = m_module;
    EXPECT_TRUE(FillElementText(14, request));
    EXPECT_EQ(request.S[1], QStringLiteral("Расчёт"));
    request.ID = 987654;
    EXPECT_FALSE(FillElementText(14, request));

    // One work-area module at a time in the cache.
    const long second = CreateFormItem(QStringLiteral("other.zvb"), FORM_ITEM_INFO::kModule, QStringLiteral("Другой"));
    SetWorkareaModuleType(m_module);
    SetWorkareaModuleType(second);
    EXPECT_EQ(GetFormItem(m_module)->m_type, FORM_ITEM_INFO::kModule);
    EXPECT_EQ(GetFormItem(second)->m_type, FORM_ITEM_INFO::kWorkareaModule);
    EXPECT_EQ(GetFormItem(second)->GetImage(), 13);
    SetWorkareaModuleType(0);
    EXPECT_EQ(GetFormItem(second)->m_type, FORM_ITEM_INFO::kModule);
}

// The program's own close of a book empties the project items and the autonumbering names: rows
// written behind the caches' backs show after the book is opened again.
class ProjectCachesAtClose : public ProgramTest {
protected:
    void RegisterAreas() override
    {
        RegisterElementCollections();
        RegisterAccountObjects();
    }
};

TEST_F(ProjectCachesAtClose, ClosingTheBookEmptiesTheCaches)
{
    std::vector<long> before;
    GetAllFormItemIDs(before);
    const long item = registered(FORM_ITEM_INFO::kModule, QStringLiteral("Поздний"), QStringLiteral("late.zvb"));
    FORM_AUTONUM_INFO rule;
    rule.Name = QStringLiteral("Поздние");
    GetAutonumName(0); // the names are read now
    ASSERT_TRUE(rule.DB_Save());
    EXPECT_EQ(GetFormItem(item), nullptr);
    EXPECT_TRUE(GetAutonumName(rule.ID).isEmpty());

    m_app->CloseDatabase();
    Pump();
    // Without a book the look-ups answer nothing, and say nothing.
    m_messages.clear();
    EXPECT_EQ(GetFormItem(item), nullptr);
    EXPECT_TRUE(GetAutonumName(rule.ID).isEmpty());
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(m_app->OpenDocumentFile(DemoUdl()));
    Pump();
    ASSERT_NE(GetFormItem(item), nullptr);
    EXPECT_EQ(GetFormItem(item)->m_name, QStringLiteral("Поздний"));
    EXPECT_EQ(GetAutonumName(rule.ID), QStringLiteral("Поздние"));
    RemoveFormItem(item);
    DB_Form_Delete(item);
    rule.DB_Delete();
}

} // namespace
