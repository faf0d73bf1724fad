// The form library: a form's own file kind, design, runs with a document's parameters, compiled
// files, project storage, find in files and the open forms.
#include "outside/forms/formdoc.h"
#include "outside/forms/formmanager.h"

#include "base/scripteditor/findinfiles.h"
#include "base/scripteditor/vbeditdoc.h"
#include "base/scripteditor/vbeditmanager.h"
#include "base/scripteditor/vbeditview.h"
#include "base/storage/redirect.h"
#include "base/ui/tests/uitest.h"
#include "dialogs/tests/dialogtesting.h"
#include "dialogs/designer/dialogframe.h"
#include "dialogs/designer/dialogview.h"
#include "dialogs/dialogmanager.h"
#include "dialogs/items/staticitems.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

// Form_OnLoad copies what the program saw into the form's map, where the tests read it after the
// run: Map(1) is the document's id and Map(3) the template's. The search test depends on the
// layout too: the line with the Cyrillic remark is number 8 counted from zero, so a line added
// above it moves the expected hit.
const QString kScript = QStringLiteral("Option Explicit\r\n"
                                       "Dim DocId\r\n"
                                       "Sub Form_OnLoad\r\n"
                                       "  DocId = Form.Map(1)\r\n"
                                       "  Form.Map.Add \"seen\", Form.Map(1) & \"/\" & Form.Map(3)\r\n"
                                       "  Form.Map.Add \"guid\", Form.Guid\r\n"
                                       "End Sub\r\n"
                                       "Sub cmdOk_OnClick\r\n"
                                       "  Unload vbOk ' Итого по документу\r\n"
                                       "End Sub\r\n");

// Runs each test with the Russian texts and the designer switched on, and offers helpers to make a
// form file, to play the user who closes a form, and to read what a form's program saw.
class FormTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_TRUE(LoadUiLibraries("rus"));
        // The switch is off in a new context, and with it off a design request would run the form
        // and wait for a user.
        CFormManager::EnableDesigner();
    }
    void TearDown() override
    {
        // Closes the designed forms without questions, so a test may leave a modified form behind.
        extGetFormManager()->Cleanup();
        // A hit opens the script editor too: its windows must go while the application lives.
        extGetScriptEditManager()->Cleanup();
        // Only after the clean-up, so that the switch is left as a new context has it.
        CFormManager::DisableDesigner();
        DialogTest::TearDown();
    }

    // A form file made the way the designer makes a new form, with the test's program.
    QString makeForm(const QString& name)
    {
        auto* doc = new CFormDoc;
        // Supplies the OK button that the program's cmdOk_OnClick and closeWithOk rely on; only
        // the label is added below.
        doc->OnNewDocument();
        doc->m_strCaption = QStringLiteral("Форма документа");
        doc->m_strScript = kScript;
        auto* label = static_cast<CDlgStatic*>(doc->InsertItem(kindLabel, {7, 7, 120, 19}));
        label->m_strName = QStringLiteral("lblDocument");
        // An expression and not a plain text: it joins a quoted part with DocId, the variable that
        // Form_OnLoad fills from the parameters.
        label->m_strDataSource = QStringLiteral("\"Документ № \" & DocId");
        const QString file = path(name);
        EXPECT_TRUE(doc->OnSaveDocument(file));
        // Gives up the reference the document was made with; the tests go on with the file alone.
        doc->ExternalRelease();
        return file;
    }

    // Clicks the form's OK button (its program unloads the form) and notes the window's title.
    void closeWithOk(QString* title = nullptr)
    {
        // Has to be arranged before the form is run, because the run blocks until the form is
        // closed. `title` is kept as a pointer and written during the run, so the caller's string
        // must still exist then.
        playUser([title](QWidget* form) {
            if (title)
                *title = form->windowTitle();
            for (QPushButton* b : form->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("OK"))
                    b->click();
        });
    }

    static LONG openFormCount()
    {
        // GetOpenForms gives one reference and the driver releases it on return. The collection's
        // hold on the forms ends with it, so counting does not keep a form open.
        COleDispatchDriver d(extGetFormManager()->GetOpenForms(), true);
        // No valid count, so a call that fails to fill it is noticed.
        LONG count = -1;
        d.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_I4, &count, reinterpret_cast<const BYTE*>(VTS_NONE));
        return count;
    }
    // Runs the form with a document's parameters, closes it with OK and answers what its program
    // saw of them ("document/template").
    QString runFor(const QString& name, long document, long templateId)
    {
        // Only these two ids are set, and the program reports just these two.
        FORM_PARAMS_INFO params;
        params.DocumentID = document;
        params.TemplateID = templateId;
        closeWithOk();
        IDispatch* form = extGetFormManager()->OpenFormWithParam(name, params, true, false);
        if (!form)
            return QStringLiteral("(not opened)");
        // The window is closed by now, but the reference still keeps the form's map readable.
        const QString seen = mapText(form, QStringLiteral("seen"));
        form->Release();
        return seen;
    }
};

// Follows a form through a modal run, through the time a script holds it afterwards, and through
// being made without a window, and checks the count of open forms at each stage.
TEST_F(FormTest, RunsWithTheDocumentsParametersAndIsListedWhileOpen)
{
    const QString file = makeForm(QStringLiteral("doc.zfm"));
    FORM_PARAMS_INFO params;
    params.DocumentID = 42;
    params.TemplateID = 7;
    LONG whileRunning = -1;
    QString title;
    // Does its own clicking instead of using closeWithOk, because the count and the picture must
    // be taken while the form is still on the screen.
    playUser([&](QWidget* form) {
        whileRunning = openFormCount();
        title = form->windowTitle();
        SavePicture(form, QStringLiteral("form_running"));
        for (QPushButton* b : form->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("OK"))
                b->click();
    });
    // Returns after the click above has closed the form.
    IDispatch* form = extGetFormManager()->OpenFormWithParam(file, params, true, false);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(title, QStringLiteral("Форма документа"));
    // Map(1) & "/" & Map(3) for document 42 and template 7.
    EXPECT_EQ(mapText(form, QStringLiteral("seen")), QStringLiteral("42/7"));
    EXPECT_TRUE(mapText(form, QStringLiteral("guid")).startsWith(u'{'));
    EXPECT_EQ(whileRunning, 1);
    // A form that a script holds stays open until the script lets it go.
    EXPECT_EQ(openFormCount(), 1);
    // The last reference: the form is destroyed and leaves the list of live forms, so the count
    // falls to 0.
    form->Release();
    EXPECT_EQ(openFormCount(), 0);
    // Made for a script that runs it itself: open while held.
    form = extGetFormManager()->OpenFormWithParam(file, params, false, false);
    // No user is played for this call: without `show` nothing appears and the call does not wait.
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(openFormCount(), 1);
    form->Release();
    EXPECT_EQ(openFormCount(), 0);
    EXPECT_TRUE(reporter.reports.empty()) << qPrintable(reporter.reports.front().description);
    EXPECT_TRUE(messages.empty());
}

TEST_F(FormTest, ADesignedFormIsSavedAsAFormAndRunsWhereItCannotBeDesigned)
{
    // An empty name with `design` makes a new form, whose title is the untitled text from the
    // language file.
    CFormDoc* doc = extGetFormManager()->OpenForm(QString(), true, true);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Форма без имени"));
    doc->m_strCaption = QStringLiteral("Спроектированная");
    doc->m_strScript = kScript;
    const QString file = path(QStringLiteral("designed.zfm"));
    ASSERT_TRUE(doc->OnSaveDocument(file));
    // OpenForm2 below finds an open designer by its document's path, so the path is set by hand
    // after saving directly.
    doc->SetPathName(file, FALSE);
    EXPECT_TRUE(CFormManager::IsFormFile(file));
    // The form header in front keeps the dialog library from taking the file for one of its own.
    EXPECT_FALSE(CDialogManager::IsCompiledDialogFile(file));
    // Opening it again brings the same designer forward.
    EXPECT_EQ(extGetFormManager()->OpenForm2(file, true, true), doc);
    // The document leads to its window through its first view, as it does in the manager.
    auto* frame = dynamic_cast<CDialogFrame*>(doc->GetFirstView()->GetParentFrame());
    ASSERT_TRUE(frame && frame->mainWindow());
    frame->mainWindow()->resize(640, 420);
    SavePicture(frame->mainWindow(), QStringLiteral("form_designer"));
    // The designer is closed first, so that the check at the end shows whether the next opening
    // made another one.
    extGetFormManager()->Cleanup();
    EXPECT_TRUE(extGetFormManager()->DesignedForms().empty());

    // Outside the design mode the form runs instead of opening for design.
    CFormManager::DisableDesigner();
    QString title;
    // OpenForm runs the form modally here and would not return without a played user.
    closeWithOk(&title);
    // Null is the normal answer of a run that is over; the noted title proves that the form was
    // shown.
    EXPECT_EQ(extGetFormManager()->OpenForm(file, true, true), nullptr);
    EXPECT_EQ(title, QStringLiteral("Спроектированная"));
    EXPECT_TRUE(extGetFormManager()->DesignedForms().empty());
}

// A form's program being edited is saved with the form, and its editor goes with the form.
TEST_F(FormTest, TheProgramInTheEditorIsSavedWithTheFormAndClosesWithIt)
{
    CFormDoc* doc = extGetFormManager()->OpenForm(QString(), true, true);
    ASSERT_NE(doc, nullptr);
    doc->OnShowProgram();
    // The base pointer is narrowed to reach the editor's view. The form's program editor exists
    // once OnShowProgram has been called.
    auto* editor = dynamic_cast<CVBEditDoc*>(doc->m_pScriptEditor);
    ASSERT_TRUE(editor && editor->EditView());
    // Types at the end of the text, so that the check can look at how the saved program ends.
    const auto type = [editor](const QString& text) {
        editor->EditView()->moveCursor(QTextCursor::End);
        editor->EditView()->insertPlainText(text);
    };
    type(QStringLiteral("' из редактора\n"));
    const QString file = path(QStringLiteral("edited.zfm"));
    // With a path in place the save has no file name to ask for.
    doc->SetPathName(file, FALSE);
    // The test does not copy the typed text into the form: saving the form has to fetch it from
    // the open editor.
    ASSERT_TRUE(doc->DoFileSave());
    // A separate document read from the file, so that the check sees what was stored and not what
    // the designer holds in memory.
    auto* read = new CFormDoc;
    ASSERT_TRUE(read->OnOpenDocument(file));
    EXPECT_TRUE(read->m_strScript.endsWith(QStringLiteral("' из редактора\n")));
    read->ExternalRelease();

    // The program has unsaved changes again, which gives the closing window something to ask
    // about.
    type(QStringLiteral("' ещё\n"));
    auto* frame = dynamic_cast<CDialogFrame*>(doc->GetFirstView()->GetParentFrame());
    ASSERT_TRUE(frame && frame->mainWindow());
    frame->mainWindow()->close();
    // Lets whatever closing the window left pending finish before the checks.
    QApplication::processEvents();
    EXPECT_EQ(messages.size(), 1u); // the unsaved program is asked about
    // The pointer is passed only to ask about the editor; the test does not read through it after
    // the close.
    EXPECT_FALSE(extGetScriptEditManager()->IsEditorOpened(editor));
    EXPECT_TRUE(extGetFormManager()->DesignedForms().empty());
}

// Runs the same program from a compiled file and from a project file's storage, and expects the
// parameters to arrive in both.
TEST_F(FormTest, CompiledAndStoredFormsRunTheSameProgram)
{
    const QString source = makeForm(QStringLiteral("source.zfm"));
    const QString compiled = path(QStringLiteral("source.zfc"));
    ASSERT_TRUE(extGetFormManager()->FormSaveCompiled(source, compiled));
    // Starts with the opposite of the expected answer, so that the first check fails if `packed`
    // is not written; the false it leaves does the same for the second.
    bool packed = true;
    EXPECT_TRUE(CFormManager::IsFormFile(source, &packed));
    EXPECT_FALSE(packed);
    EXPECT_TRUE(CFormManager::IsFormFile(compiled, &packed));
    EXPECT_TRUE(packed);
    // The template id is 0 here, and the program must see a zero and not an empty value.
    EXPECT_EQ(runFor(compiled, 5, 0), QStringLiteral("5/0"));
    // A compiled form cannot be designed: it runs.
    closeWithOk();
    // The switch is on and the path is a plain file, so the packed program alone decides that the
    // form runs.
    EXPECT_EQ(extGetFormManager()->OpenForm(compiled, true, true), nullptr);
    EXPECT_TRUE(extGetFormManager()->DesignedForms().empty());

    // A project file keeps each item under its registered name, which the redirection rules
    // turn into the file.
    struct Host : CRedirectHost {
        QString file;
        QString RedirectFileName() const override { return file; }
    } host;
    host.file = path(QStringLiteral("redirect.txt"));
    QFile rules(host.file);
    ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
    // One rule sends any name ending in .zfm to the test's folder, so "source.zfm" resolves to the
    // file made above.
    rules.write((QStringLiteral("*.zfm = ") + QFileInfo(host.file).absolutePath() + u'\n').toUtf8());
    rules.close();
    CRedirect::SetHost(&host);
    // Makes the rules be taken anew, now from the host just set.
    CRedirect::Reset();
    // Declared after `host` and so destroyed before it: the redirection forgets the host while it
    // still exists, also when an ASSERT leaves the test early.
    struct Restore {
        ~Restore()
        {
            CRedirect::SetHost(nullptr);
            CRedirect::Reset();
        }
    } restore;
    const QString project = path(QStringLiteral("project.zpr"));
    {
        // The storage is opened for exclusive use, so this block has to release it before the form
        // inside the file can be opened below.
        ComPtr<IStorage> root;
        ASSERT_TRUE(SUCCEEDED(StgCreateDocfile(project, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &root)));
        // Given by its registered name: the rules find the file to read, and the name itself
        // becomes the sub-storage's.
        ASSERT_TRUE(extGetFormManager()->SaveFormToStorage(root.get(), QStringLiteral("source.zfm")));
        root->Commit(STGC_DEFAULT);
    }
    // The path with '#' reaches the form inside the project file, which runs with its parameters
    // like any other.
    EXPECT_EQ(runFor(project + QStringLiteral("#source.zfm"), 9, 3), QStringLiteral("9/3"));
    EXPECT_TRUE(reporter.reports.empty()) << qPrintable(reporter.reports.front().description);
    EXPECT_TRUE(messages.empty()) << qPrintable(messages.front());
}

TEST_F(FormTest, FindInFilesSearchesTheProgramAndGoesToAHit)
{
    // Records only the names that were not found; the hits are collected in the base's `results`.
    struct Recorder : FIND_IN_FILES {
        void OnSearchItem(const QString&) override {}
        void OnMatch(const FIND_IN_FILES_RESULT&) override {}
        void OnItemNotFound(const QString& name) override { missing << name; }
        QStringList missing;
    } search;
    // In small letters, while the program has a capital: the search must ignore case by default.
    search.pattern = QStringLiteral("итого");
    const QString file = makeForm(QStringLiteral("found.zfm"));
    extGetFormManager()->FindInFiles(file, search);
    // There is no such file, so its name must reach OnItemNotFound and add no hit.
    extGetFormManager()->FindInFiles(path(QStringLiteral("gone.zfm")), search);
    // The word stands once in the program, and `hit` below refers into this list, so the list must
    // not change while it is used.
    ASSERT_EQ(search.results.size(), 1u);
    const FIND_IN_FILES_RESULT& hit = search.results.front();
    EXPECT_EQ(hit.itemKind, 0);
    // The full path, which is what lets the jump below open the form again.
    EXPECT_EQ(hit.name, file);
    EXPECT_EQ(hit.line, 8); // zero-based
    EXPECT_EQ(search.missing, QStringList{path(QStringLiteral("gone.zfm"))});

    // Opens both the designer and the script editor; TearDown closes them.
    extGetFormManager()->FindInFilesGoto(hit);
    const auto designed = extGetFormManager()->DesignedForms();
    ASSERT_EQ(designed.size(), 1u);
    EXPECT_EQ(designed.front()->GetPathName(), file);
    // An editor on the form shows that the jump got as far as the program and did not stop at the
    // designer.
    EXPECT_NE(designed.front()->m_pScriptEditor, nullptr);
}

// Tries four unsuitable files with three operations each. A file without the form header is called
// not a form; one that has the header but cannot be read is called damaged.
TEST_F(FormTest, FilesThatAreNotSoundFormsAreRefusedWithAMessage)
{
    const QByteArray form = contentsOf(makeForm(QStringLiteral("whole.zfm")));
    // Makes sure that byte 4 exists and that half of the contents, at least 20 bytes, still holds
    // the 8-byte header.
    ASSERT_GT(form.size(), 40);
    QByteArray laterVersion = form;
    // Byte 4 is the low byte of the version that follows the 4-byte magic, so the version goes
    // from 1 to 2.
    laterVersion[4] = 2;

    // A sound dialog file, wrong only in lacking the form header.
    auto* dialog = new CDialogDoc;
    dialog->OnNewDocument();
    const QString dialogFile = path(QStringLiteral("dialog.zdg"));
    ASSERT_TRUE(dialog->OnSaveDocument(dialogFile));
    dialog->ExternalRelease();

    struct Case {
        const char* what;
        QString file;
        QString message; // a part of the message shown
    };
    const std::vector<Case> cases = [&] {
        std::vector<Case> c;
        c.push_back({"a user dialog", dialogFile, QStringLiteral("не является формой")});
        const QString truncated = path(QStringLiteral("truncated.zfm"));
        // The header survives the cut, so the file is recognised as a form and fails only while
        // the dialog's part is read.
        writeContents(truncated, form.left(form.size() / 2));
        c.push_back({"a truncated form", truncated, QStringLiteral("повреждён")});
        const QString later = path(QStringLiteral("later.zfm"));
        // IsFormFile looks only at the magic, so this file gets as far as Serialize, which refuses
        // the version.
        writeContents(later, laterVersion);
        c.push_back({"a later version", later, QStringLiteral("повреждён")});
        const QString noise = path(QStringLiteral("noise.zfm"));
        QFile f(noise);
        f.open(QIODevice::WriteOnly);
        // Not a compound file at all, so no header can be read from it and it is refused before a
        // document is made.
        f.write(QByteArray(300, '\xA7'));
        f.close();
        c.push_back({"not a compound file", noise, QStringLiteral("не является формой")});
        return c;
    }();
    for (const Case& c : cases) {
        // The messages are counted for each file, so those of the previous one are dropped.
        messages.clear();
        EXPECT_EQ(extGetFormManager()->OpenFormWithParam(c.file, FORM_PARAMS_INFO(), true, false), nullptr) << c.what;
        EXPECT_FALSE(extGetFormManager()->FormSaveCompiled(c.file, path(QStringLiteral("out.zfc")))) << c.what;
        EXPECT_EQ(extGetFormManager()->OpenForm(c.file, true, true), nullptr) << c.what;
        // One message for each of the three calls: a failure must neither go unmentioned nor be
        // shown twice.
        ASSERT_EQ(messages.size(), 3u) << c.what;
        EXPECT_TRUE(messages.front().contains(c.message)) << c.what << ": " << qPrintable(messages.front());
    }
    // A refused file must not leave an empty designer window behind.
    EXPECT_TRUE(extGetFormManager()->DesignedForms().empty());
    // The target is written only after a successful read, so none of the failed attempts may have
    // created it.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.zfc"))));
}

// The texts of forms come from the language files: in English the refusal of another kind of file,
// a new form's title and the file filters read in English.
TEST_F(FormTest, AnEnglishInterfaceShowsTheFormTextsInEnglish)
{
    // Loaded over the Russian texts from SetUp, before the manager asks for any text in this test.
    ASSERT_TRUE(LoadUiLibraries("eng"));
    auto* dialog = new CDialogDoc;
    dialog->OnNewDocument();
    const QString dialogFile = path(QStringLiteral("dialog.zdg"));
    ASSERT_TRUE(dialog->OnSaveDocument(dialogFile));
    dialog->ExternalRelease();
    // Leaves only the message of the next call to be compared.
    messages.clear();
    EXPECT_EQ(extGetFormManager()->OpenForm(dialogFile, true, true), nullptr);
    ASSERT_EQ(messages.size(), 1u);
    // The path takes the place of the mark in the text, as it does in the manager.
    EXPECT_EQ(messages.front(), QStringLiteral("The file %1 is not a form.").arg(dialogFile));

    CFormDoc* doc = extGetFormManager()->OpenForm(QString(), true, true);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), QStringLiteral("Untitled form"));
    EXPECT_EQ(doc->FileFilter(false), QStringLiteral("Form files (*.zfm)|*.zfm||"));
    EXPECT_EQ(doc->FileFilter(true), QStringLiteral("Form files (*.zfc)|*.zfc||"));
}

} // namespace

// The design switch and the list of live forms are the context's: a second context starts with
// the switch off and no forms, and the first keeps its own through the second's life and end.
TEST(FormContexts, EachContextHasItsOwnSwitchAndForms)
{
    // Written without the fixture, because the test makes and ends the contexts itself. The inner
    // blocks nest one context in another, and leaving a block brings the outer one back.
    ScopedContext first;
    CFormManager::EnableDesigner();
    // Held by the reference it is made with until ExternalRelease below.
    auto* form = new CFormDoc;
    EXPECT_EQ(CFormDoc::LiveForms(), std::vector<CFormDoc*>{form});
    {
        ScopedContext second;
        EXPECT_FALSE(CFormManager::IsDesignerEnabled());
        EXPECT_TRUE(CFormDoc::LiveForms().empty());
        auto* own = new CFormDoc;
        // Switched on here to show that this context keeps a setting of its own.
        CFormManager::EnableDesigner();
        EXPECT_EQ(CFormDoc::LiveForms(), std::vector<CFormDoc*>{own});
        // Released while its own context is still the current one, so it leaves the list it was
        // entered in.
        own->ExternalRelease();
        EXPECT_TRUE(CFormDoc::LiveForms().empty());
    }
    EXPECT_TRUE(CFormManager::IsDesignerEnabled());
    // The form made in the second context was never entered here, and the first one's form is
    // still listed.
    EXPECT_EQ(CFormDoc::LiveForms(), std::vector<CFormDoc*>{form});
    form->ExternalRelease();
    EXPECT_TRUE(CFormDoc::LiveForms().empty());
    {
        // This context ends with its switch on; the one made after it must start with the switch
        // off all the same.
        ScopedContext ended;
        CFormManager::EnableDesigner();
    }
    ScopedContext next;
    EXPECT_FALSE(CFormManager::IsDesignerEnabled());
}
