// The dialogs of the common library: behaviour, and a picture of each for a look
// (pictures/<name>.png in the test's build folder).
#include "base/addins/aboutbox.h"
#include "base/ui/appdata.h"
#include "base/ui/browsefolder.h"
#include "base/ui/filefolder.h"
#include "base/ui/inputdialog.h"
#include "base/ui/patterndialog.h"
#include "base/storage/redirect.h"
#include "base/ui/selectzdt.h"
#include "base/ui/singleframe.h"
#include "base/ui/treedialog.h"
#include "platform/core/profilestore.h"
#include "platform/ui/tests/modal.h"
#include "uitest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Gives null when the id names no control or one that is not a push button.
QPushButton* button(CWnd& dlg, int id)
{
    return qobject_cast<QPushButton*>(dlg.GetDlgItemWidget(id));
}

} // namespace

using DialogsTest = UiTest;

// Cancel must leave the caller's string alone, while OK hands back whatever the line holds, even
// nothing.
TEST_F(DialogsTest, InputDialogReturnsTheEditedLineOnlyOnOk)
{
    QString text = QStringLiteral("Старое");
    // The modal call blocks until its dialog ends, so the steps to take inside the dialog are
    // handed over before it starts.
    whileModal([] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        dlg->reject();
    });
    EXPECT_FALSE(extInputDialog(57600, 57601, text));
    EXPECT_EQ(text, QStringLiteral("Старое"));

    CInputDialog dlg;
    dlg.m_strCaption = QStringLiteral("Новое имя");
    dlg.m_strPrompt = QStringLiteral("Введите новое наименование счёта:");
    dlg.m_strText = QStringLiteral("Касса");
    whileModal([&] {
        EXPECT_EQ(dlg.m_hWnd->windowTitle(), QStringLiteral("Новое имя"));
        SavePicture(dlg.m_hWnd, QStringLiteral("input"));
        // An emptied line is a valid answer: OK still closes the dialog, and the text comes back
        // empty.
        qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(11003))->clear();
        button(dlg, IDOK)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.m_strText.isEmpty());
}

// The file dialog's filters: a description that shows its patterns keeps them once.
TEST_F(DialogsTest, FileDialogFiltersShowEachPatternOnce)
{
    // The filter string alternates descriptions and patterns, split by bars and closed by a double
    // bar. The first description already names its pattern, the second names none and gains both
    // with the semicolon turned into a space, and *.* in the third becomes Qt's *.
    CFileDialogEx dlg(FALSE, QStringLiteral("zvb"), QStringLiteral("Модуль"), 0,
                      QStringLiteral("Модули (*.zvb)|*.zvb|Документы|*.zfm;*.zsh|Все файлы (*.*)|*||"));
    QStringList filters;
    whileModal([&] {
        auto* file = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(file, nullptr);
        filters = file->nameFilters();
        file->reject();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(filters, (QStringList{"Модули (*.zvb)", "Документы (*.zfm *.zsh)", "Все файлы (*)"}));
}

// File dialogs start in the documents folder, then where the user last chose a file, also in a
// later session (the profile keeps it); a suggested name lands in that folder.
TEST_F(DialogsTest, FileDialogsStartWhereTheLastFileWasChosen)
{
    // Opens a real file dialog, notes the folder it starts in and cancels it, so each call asks
    // anew where a dialog would begin.
    const auto startFolder = [&](const QString& name) {
        CFileDialogEx dlg(FALSE, QStringLiteral("zvb"), name, 0, QStringLiteral("Модули|*.zvb||"));
        QString folder;
        whileModal([&] {
            auto* file = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(file, nullptr);
            folder = file->directory().absolutePath();
            file->reject();
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        return folder;
    };
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A machine may have no documents folder; the home folder is then the expected start.
    const QString first = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    EXPECT_EQ(startFolder(QStringLiteral("Модуль")), QDir(first).absolutePath());

    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());
    // The file itself need not exist: only its folder is remembered.
    extRememberFileDialogFolder(QDir(chosen.path()).filePath(QStringLiteral("отчёт.pdf")));
    EXPECT_EQ(startFolder(QStringLiteral("Модуль")), QDir(chosen.path()).absolutePath());
    EXPECT_EQ(extFileDialogStartPath(QStringLiteral("Баланс.pdf")),
              QDir(chosen.path()).filePath(QStringLiteral("Баланс.pdf")));
    EXPECT_EQ(GetUserProfile().GetProfileString(QStringLiteral("Settings"), QStringLiteral("LastFileFolder")),
              QDir(chosen.path()).absolutePath());
    // A name with its own folder keeps it; a remembered folder that is gone is not offered.
    EXPECT_EQ(extFileDialogStartPath(QStringLiteral("/tmp/x.pdf")), QStringLiteral("/tmp/x.pdf"));
    // Once the folder is deleted the remembered path no longer counts, and the start falls back to
    // the first choice.
    chosen.remove();
    EXPECT_EQ(extFileDialogFolder(), first);
}

TEST_F(DialogsTest, PatternDialogBuildsTheWordAndShowsTheSample)
{
    CPatternDialog dlg;
    dlg.m_dwWord = 98;
    DWORD withZero = 0, without = 0;
    QString sampleBefore, sampleAfter;
    whileModal([&] {
        auto* sample = qobject_cast<QLabel*>(dlg.GetDlgItemWidget(IDC_PATTERN_SAMPLE));
        ASSERT_NE(sample, nullptr);
        EXPECT_EQ(sample->text(), QStringLiteral("12 351.79"));
        auto* zero = qobject_cast<QCheckBox*>(dlg.GetDlgItemWidget(IDC_PATTERN_ZEROEMPTY));
        // 98 is 64 + 32 + 2, so bit 6 starts set and one click on the box clears it. The exclusive
        // or of the two words further down shows that no other bit moved with it.
        withZero = dlg.ReadControls();
        sampleBefore = sample->text();
        zero->click();
        without = dlg.ReadControls();
        sampleAfter = sample->text();
        auto* precision = qobject_cast<QComboBox*>(dlg.GetDlgItemWidget(IDC_PATTERN_PRECISION));
        precision->setCurrentIndex(3);
        // Qt emits activated only for a choice made by the user, so after setCurrentIndex the test
        // emits it by hand to make the dialog refresh its sample.
        emit precision->activated(3);
        EXPECT_EQ(sample->text(), QStringLiteral("12 351.789"));
        SavePicture(dlg.m_hWnd, QStringLiteral("pattern"));
        button(dlg, IDCANCEL)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(withZero ^ without, 0x40u); // only bit 6
    EXPECT_EQ(sampleBefore, sampleAfter);

    CCrcPattern pattern(DWORD(98));
    // The same dialog through the free function: cancelling returns false and leaves the pattern
    // at 98.
    whileModal([] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
    EXPECT_FALSE(extBrowsePattern(pattern));
    EXPECT_EQ(pattern.GetCode(), 98u);
    whileModal([] {
        // The dialog object is hidden inside extBrowsePattern, so its controls are found by the id
        // each widget carries as a property.
        auto* d = QApplication::activeModalWidget();
        for (QComboBox* c : d->findChildren<QComboBox*>())
            if (c->property("zemCtrlId").toInt() == IDC_PATTERN_SEPARATOR)
                c->setCurrentIndex(1);
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->property("zemCtrlId").toInt() == IDOK)
                b->click();
    });
    EXPECT_TRUE(extBrowsePattern(pattern));
    // The separator's index is stored from bit 3 upwards. That bit is clear in 98, so index 1 adds
    // 8 and gives 106.
    EXPECT_EQ(pattern.GetCode(), 98u | (1u << 3));
}

namespace {

// The smallest form a tree dialog can use: the tree, a frame that marks where the pages go, and
// the two buttons. The frame measures 209 by 146 units, the same as the pages below.
DialogTemplate treeTemplate()
{
    return *CResources::ParseDialog(QStringLiteral("DIALOG 0 330 180\nCAPTION \"Параметры\"\nFONT 8 \"MS Shell Dlg\"\n"
                                                   "TREEVIEW 11002 7 7 100 146 \"BORDER TABSTOP\" \"\"\n"
                                                   "FRAME 11049 114 7 209 146 \"\" \"\"\n"
                                                   "ETCHEDHORZ -1 7 157 316 1 \"\" \"\"\n"
                                                   "DEFPUSHBUTTON 1 219 162 50 14 \"TABSTOP\" \"OK\"\n"
                                                   "PUSHBUTTON 2 273 162 50 14 \"TABSTOP\" \"Отмена\"\n"));
}

// A page that records what the tree dialog does to it: how often its window is made, and when it
// is saved. Several pages share one log, so the order of saving across them can be compared too.
class TreePage : public CHCDialog {
public:
    TreePage(const QString& label, std::vector<std::string>* log, std::string name)
        : m_log(log), m_name(std::move(name))
    {
        // The page is built from text, with its label put in place of %1 as the heading.
        InitModalIndirect(*CResources::ParseDialog(
            QStringLiteral("DIALOG 0 209 146\nFONT 8 \"MS Shell Dlg\"\nSTYLE CHILD\n"
                           "LTEXT 0xFFFE 0 0 209 10 \"\" \"%1\"\n"
                           "ETCHEDHORZ -1 0 12 209 1 \"\" \"\"\n"
                           "LTEXT -1 0 20 60 8 \"\" \"&Значение:\"\n"
                           "EDITTEXT 10 64 18 145 12 \"TABSTOP\" \"\"\n"
                           "AUTOCHECKBOX 11 0 36 209 10 \"TABSTOP\" \"&Показывать подсказки\"\n")
                .arg(label)));
        EnableSnap(QString(), QSize());
    }
    QString value = QStringLiteral("1");
    bool required = false;
    int creations = 0;
    // 5 is SNAP_LEFT plus SNAP_RIGHT, so the edit keeps both side margins and its width follows
    // the page.
    void OnAddSnapControls() override { AddSnap(10, 5); }
    BOOL OnInitDialog() override
    {
        ++creations;
        return CHCDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 10, value);
        // The check runs only while saving and after DDX_Text has fetched the new value; filling
        // the controls with an empty value is no failure.
        if (pDX->m_bSaveAndValidate && required && value.isEmpty())
            pDX->Fail();
    }
    // Only the log entry is made. The base handler is not called, so saving a page does not end it
    // as a dialog of its own.
    void OnOK() override { m_log->push_back(m_name + ".save"); }
    std::vector<std::string>* m_log;
    std::string m_name;
};

class Options : public CTreeDialog {
public:
    Options() : CTreeDialog(0) { InitModalIndirect(treeTemplate()); }
};

// Selects a page through its tree item, as a click would. The index is the place in the order of
// AddPage, which differs from the place in the tree once pages are nested.
void choose(CTreeDialog& dlg, int index)
{
    dlg.m_tree->setCurrentItem(dlg.m_pages[size_t(index)].item);
}

} // namespace

// Pages get their window when first shown, and OK saves only those that have one.
TEST_F(DialogsTest, TreeOfPagesShowsNestedCaptionsAndSavesOnlyMadePages)
{
    std::vector<std::string> log;
    TreePage a(QStringLiteral("Общие"), &log, "a"), b(QStringLiteral("Вид"), &log, "b"),
        c(QStringLiteral("Печать"), &log, "c"), late(QStringLiteral("Поздняя"), &log, "late"),
        child(QStringLiteral("Дочерняя"), &log, "child");
    Options dlg;
    dlg.AddPage(&a, QStringLiteral("Общие"));
    dlg.AddPage(&b, QStringLiteral("Вид"), &a);
    dlg.AddPage(&c, QStringLiteral("Печать"));
    dlg.AddPage(&child, QStringLiteral("Дочерняя"), &late); // its parent comes later: root
    dlg.AddPage(&late, QStringLiteral("Поздняя"));
    whileModal([&] {
        ASSERT_NE(dlg.m_tree, nullptr);
        // Five pages but four roots: only "Вид" is nested, because "Дочерняя" was added before the
        // parent it names.
        EXPECT_EQ(dlg.m_tree->topLevelItemCount(), 4);
        QTreeWidgetItem* top = dlg.m_tree->topLevelItem(0);
        EXPECT_EQ(top->text(0), QStringLiteral("Общие"));
        ASSERT_EQ(top->childCount(), 1);
        EXPECT_EQ(top->child(0)->text(0), QStringLiteral("Вид"));
        EXPECT_TRUE(top->isExpanded());
        EXPECT_EQ(dlg.m_pCurrentPage, &a);
        EXPECT_TRUE(a.IsWindowVisible());
        // The page sits on the placeholder.
        EXPECT_EQ(a.m_hWnd->geometry(), dlg.GetDlgItemWidget(IDC_PAGE_PLACE)->geometry());
        SavePicture(dlg.m_hWnd, QStringLiteral("tree"));
        // The second page is shown twice with the first in between, yet its window is made once:
        // leaving a page hides it and does not destroy it.
        choose(dlg, 1);
        choose(dlg, 0);
        choose(dlg, 1);
        EXPECT_EQ(b.creations, 1);
        EXPECT_FALSE(a.IsWindowVisible());
        button(dlg, IDOK)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // The entries follow the order in which the pages were added. "Печать" was never chosen, so it
    // has neither an entry nor a window.
    EXPECT_EQ(log, (std::vector<std::string>{"a.save", "b.save"}));
    EXPECT_EQ(c.m_hWnd, nullptr);
}

// OK checks the pages before it saves any: one failure holds back the valid pages too and brings
// the failing one to the front.
TEST_F(DialogsTest, TreeOfPagesNeverSavesAPageThatFailedValidation)
{
    std::vector<std::string> log;
    TreePage a(QStringLiteral("A"), &log, "a"), b(QStringLiteral("B"), &log, "b");
    b.required = true;
    Options dlg;
    dlg.AddPage(&a, QStringLiteral("A"));
    dlg.AddPage(&b, QStringLiteral("B"));
    whileModal([&] {
        choose(dlg, 1);
        qobject_cast<QLineEdit*>(b.GetDlgItemWidget(10))->clear();
        choose(dlg, 0);
        button(dlg, IDOK)->click(); // B fails: nothing saved, B is shown again
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(dlg.m_pCurrentPage, &b);
        qobject_cast<QLineEdit*>(b.GetDlgItemWidget(10))->setText(QStringLiteral("ok"));
        // With this flag set, Cancel takes the path of OK, which is why DoModal returns IDOK
        // below.
        dlg.m_bCommit = 1; // after an irreversible change Cancel saves
        button(dlg, IDCANCEL)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // One entry for each page: the refused OK left no trace, and the later Cancel saved both.
    EXPECT_EQ(log, (std::vector<std::string>{"a.save", "b.save"}));
    EXPECT_EQ(b.value, QStringLiteral("ok"));

    // A dialog without pages must open and close as well, with an empty tree and no current page.
    Options empty;
    whileModal([&] {
        EXPECT_EQ(empty.m_tree->topLevelItemCount(), 0);
        EXPECT_EQ(empty.m_pCurrentPage, nullptr);
        empty.EndDialog(IDCANCEL);
    });
    empty.DoModal();
}

namespace {

// Owns the test's windows and keeps the shared list in step with them. The destructor takes the
// handles out before the vector frees the widgets, also when an assertion leaves the test early.
struct Frames {
    std::vector<std::unique_ptr<QWidget>> windows;
    void add(const QString& title, bool visible)
    {
        auto w = std::make_unique<QWidget>();
        w->setWindowTitle(title);
        w->resize(200, 100);
        AfxRegisterWindow(w.get());
        if (visible)
            w->show();
        extGetAppData()->AddToWindowList(w.get());
        windows.push_back(std::move(w));
    }
    ~Frames()
    {
        for (auto& w : windows)
            extGetAppData()->RemoveFromWindowList(w.get());
    }
};

} // namespace

// Follows a choice through all its stages: rows selected, action noted, dialog ended, close
// messages posted and then delivered.
TEST_F(DialogsTest, WindowListListsVisibleFramesAndClosesTheChosen)
{
    Frames frames;
    frames.add(QStringLiteral("Скрытое окно"), false);
    frames.add(QStringLiteral("План счетов - Земвик 7.4"), true);
    frames.add(QStringLiteral("Журнал операций - Земвик 7.4"), true);
    frames.add(QStringLiteral("Справочник контрагентов"), true);
    frames.add(QStringLiteral("Сценарий Отчёт.vbs"), true);

    // Attached to a plain widget, it counts the close commands that reach the window and then
    // passes each message on.
    struct Closer : CWnd {
        int closes = 0;
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            if (m == WM_SYSCOMMAND && w == SC_CLOSE)
                ++closes;
            return CWnd::WindowProc(m, w, l);
        }
    };
    std::vector<std::unique_ptr<Closer>> closers;
    for (auto& w : frames.windows) {
        closers.push_back(std::make_unique<Closer>());
        closers.back()->Attach(w.get());
    }

    CWindowListDialog dlg;
    whileModal([&] {
        ASSERT_NE(dlg.m_list, nullptr);
        ASSERT_EQ(dlg.m_list->topLevelItemCount(), 4);
        // The row shows the title without the program's name at its end.
        EXPECT_EQ(dlg.m_list->topLevelItem(0)->text(0), QStringLiteral("План счетов"));
        // One selected row allows activation, three do not. UpdateButtons is called directly, so
        // the check does not depend on when an idle update comes.
        dlg.m_list->topLevelItem(0)->setSelected(true);
        dlg.UpdateButtons();
        EXPECT_TRUE(dlg.GetDlgItemWidget(IDC_ACTIVATE_WINDOW)->isEnabled());
        dlg.m_list->topLevelItem(1)->setSelected(true);
        // The hidden frame has no row, so rows 0, 1 and 3 stand for frames 1, 2 and 4. Row 2 is
        // left out on purpose: frame 3 must get no close.
        dlg.m_list->topLevelItem(3)->setSelected(true);
        dlg.UpdateButtons();
        EXPECT_FALSE(dlg.GetDlgItemWidget(IDC_ACTIVATE_WINDOW)->isEnabled());
        SavePicture(dlg.m_hWnd, QStringLiteral("windowlist"));
        button(dlg, IDCLOSE)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_action, 2u);
    dlg.Complete();
    // Complete only posts the commands; they reach the windows when the queue is emptied here.
    AfxPumpPostedMessages();
    EXPECT_EQ(closers[1]->closes + closers[2]->closes + closers[4]->closes, 3);
    EXPECT_EQ(closers[3]->closes, 0);
    // The wrappers let go of the widgets, which belong to frames.
    for (auto& c : closers)
        c->Detach();
}

TEST_F(DialogsTest, AboutBoxShowsVersionsAndAddins)
{
    CModuleVersionRecord app;
    // The high word holds the major number and the low word the minor one, which gives 7.4; the
    // build number comes from the second field.
    app.dwFileVersionMS = (7u << 16) | 4u;
    app.dwFileVersionLS = 1234;
    app.strings[QStringLiteral("FileDescription")] = QStringLiteral("Земвик 7.4 — бухгалтерия");
    app.strings[QStringLiteral("LegalCopyright")] = QStringLiteral("© Морват, 1998–2026");
    CModuleVersion::Register(QCoreApplication::applicationFilePath(), app);
    EXPECT_EQ(extGetAppVersion(), QStringLiteral("7.4.1234"));
    // A short build number is padded to four digits. The running program was registered with 1234
    // before this change and still shows it in the box below, so each registration keeps its own
    // copy.
    app.dwFileVersionLS = 12;
    CModuleVersion::Register(QStringLiteral("other"), app);
    EXPECT_EQ(extGetModuleVersion(QStringLiteral("other")), QStringLiteral("7.4.0012"));
    EXPECT_TRUE(extGetModuleVersion(QStringLiteral("absent")).isEmpty());
    EXPECT_TRUE(extGetInprocServerByCLSID(QStringLiteral("{00000000-0000-0000-0000-000000000001}")).isEmpty());

    CAboutBox empty;
    whileModal([&] {
        ASSERT_NE(empty.m_list, nullptr);
        EXPECT_EQ(empty.m_list->topLevelItemCount(), 0);
        EXPECT_EQ(empty.m_list->columnWidth(1), 70);
        EXPECT_EQ(empty.GetDlgItemText(11062), QStringLiteral("Версия 7.4.1234"));
        button(empty, IDCLOSE)->click();
    });
    // The close button of this box ends it with IDOK.
    EXPECT_EQ(empty.DoModal(), IDOK);

    // Each entry is a name and a description with a bar between them, and the entry given last
    // heads the list.
    extSetAboutAddinSource([] {
        return QStringList{QStringLiteral("Банк-клиент|Обмен платёжными поручениями"),
                           QStringLiteral("Склад|Остатки товаров по складам")};
    });
    CAboutBox box;
    whileModal([&] {
        ASSERT_EQ(box.m_list->topLevelItemCount(), 2);
        EXPECT_EQ(box.m_list->topLevelItem(0)->text(0), QStringLiteral("Склад")); // last first
        EXPECT_EQ(box.m_list->currentItem(), nullptr);
        SavePicture(box.m_hWnd, QStringLiteral("about"));
        box.EndDialog(IDOK);
    });
    box.DoModal();
}

namespace {

// Builds a small tree of template folders and a redirect file that points into it, so the dialog
// finds its templates and its default folder by the same rules as in the program.
class ZdtTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        root = dir.filePath(QStringLiteral("zdt"));
        // The database folder has a dot in its name on purpose: it must not be mistaken for a file
        // extension when a path is put together.
        for (const char* sub : {"std", "own", "data.v2"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        // Two folders hold a template of the same file name, which only the full path can tell
        // apart.
        for (const char* file : {"std/Торговля.zdt", "std/Бюджет.zdt", "own/Торговля.zdt"}) {
            QFile f(root + QLatin1Char('/') + QString::fromUtf8(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        host.file = dir.filePath(QStringLiteral("zdt.zrd"));
        QFile rules(host.file);
        ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
        // The pattern *.zdt has two rules, one for each template folder, and the files of both are
        // expected in the list. The text also mixes comments, spacing, both kinds of slash and
        // closing slashes, so the reader has to cope with them all.
        rules.write(
            QStringLiteral(
                "; templates\n#base = %1\n*.zdt = #base/std\nown.zdt=#base\\own\\\n*.zdt = #base/own\n*.zdb = #base/data.v2/\n")
                .arg(root)
                .toUtf8());
        rules.close();
        CRedirect::SetHost(&host);
        // Rules read for an earlier host are dropped, so the next lookup uses the file just
        // written.
        CRedirect::Reset();
        previousHook = AfxSetFolderChooserHook(nullptr);
    }
    void TearDown() override
    {
        // The host is a member of the fixture, so it is withdrawn before the fixture goes; the
        // reset then drops what was read through it.
        CRedirect::SetHost(nullptr);
        CRedirect::Reset();
        AfxSetFolderChooserHook(previousHook);
        UiTest::TearDown();
    }
    struct RulesHost : CRedirectHost {
        QString file;
        QString RedirectFileName() const override { return file; }
    };
    RulesHost host;
    QString root;
    FolderChooserHook previousHook;
};

QListWidgetItem* itemNamed(QListWidget* list, const QString& name, int nth = 0)
{
    // nth counts from 0 and goes down only on a matching name, because the second half of the
    // condition is evaluated only then. With nth = 1 the first match is passed over and the second
    // returned.
    for (int k = 0; k < list->count(); ++k)
        if (list->item(k)->text() == name && nth-- == 0)
            return list->item(k);
    return nullptr;
}

} // namespace

TEST_F(ZdtTest, ListsEveryTemplateAndReturnsTheChosenOnesOwnPath)
{
    QString templatePath = QStringLiteral("unchanged"), dbPath = QStringLiteral("unchanged");
    whileModal([] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
    EXPECT_FALSE(extSelectZdtFile(templatePath, dbPath));
    EXPECT_EQ(templatePath, QStringLiteral("unchanged"));

    CSelectZDTDialog dlg;
    whileModal([&] {
        QListWidget* list = dlg.List();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Бюджет")); // sorted by name
        EXPECT_EQ(dlg.GetDlgItemText(IDC_ZDT_FOLDER), QDir::toNativeSeparators(root + QStringLiteral("/data.v2")));
        // The folder is already filled in, but no template is chosen yet, so the button stays
        // disabled.
        EXPECT_FALSE(dlg.GetDlgItemWidget(IDOK)->isEnabled());
        QListWidgetItem* second = itemNamed(list, QStringLiteral("Торговля"), 1);
        // No name has been typed, so choosing a template fills the name in, and that completes
        // what the button waits for.
        list->setCurrentItem(second);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_ZDT_NAME), QStringLiteral("Торговля"));
        EXPECT_TRUE(dlg.GetDlgItemWidget(IDOK)->isEnabled());
        SavePicture(dlg.m_hWnd, QStringLiteral("selectzdt"));
        button(dlg, IDOK)->click();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Both "Торговля" templates are listed; the one chosen keeps its own folder.
    EXPECT_TRUE(dlg.m_strTemplatePath.endsWith(QStringLiteral("/Торговля.zdt")));
    // The name has no dot and gains ".zdb"; the one in "data.v2" does not count.
    EXPECT_EQ(dlg.m_strDatabasePath, root + QStringLiteral("/data.v2/Торговля.zdb"));
    // Sorting by name does not settle which of the two equal names comes second, so the test works
    // out the other folder from the path it was given.
    const QString other = QFileInfo(dlg.m_strTemplatePath).dir().dirName() == QStringLiteral("std")
                              ? QStringLiteral("own")
                              : QStringLiteral("std");
    EXPECT_EQ(dlg.m_templates.filter(QStringLiteral("/Торговля.zdt")).size(), 2);
    EXPECT_TRUE(dlg.m_templates.filter(other + QStringLiteral("/Торговля.zdt")).size() == 1);
}

TEST_F(ZdtTest, TypedNameStaysAndProblemsAreReportedInTheOpenDialog)
{
    std::vector<std::pair<QString, UINT>> shown;
    // Message boxes are collected and answered with OK at once; a real one would stop the test
    // inside the open dialog.
    AfxSetMessageBoxHook([&](const QString& text, UINT, UINT help) {
        shown.emplace_back(text, help);
        return IDOK;
    });
    QFile existing(root + QStringLiteral("/data.v2/Занято.zdb"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    CSelectZDTDialog dlg;
    whileModal([&] {
        QListWidget* list = dlg.List();
        list->setCurrentItem(list->item(0));
        auto* name = qobject_cast<QLineEdit*>(dlg.GetDlgItemWidget(IDC_ZDT_NAME));
        // Changing the edit counts as typing, so from here on choosing another template leaves the
        // name alone.
        name->setText(QStringLiteral("Моя"));
        list->setCurrentItem(list->item(1));
        EXPECT_EQ(name->text(), QStringLiteral("Моя")); // typed name kept

        // Three presses of the button meet three different problems: a file that exists, a name
        // that leads out of the folder, and a folder that is not there. Each gives one message and
        // keeps the dialog open for the next try.
        name->setText(QStringLiteral("Занято"));
        button(dlg, IDOK)->click();
        name->setText(QStringLiteral("../вне"));
        button(dlg, IDOK)->click();
        dlg.SetDlgItemText(IDC_ZDT_FOLDER, root + QStringLiteral("/нет"));
        name->setText(QStringLiteral("base.old"));
        button(dlg, IDOK)->click();
        EXPECT_TRUE(dlg.m_hWnd->isVisible());
        // Answers in place of the system's folder chooser and checks the title the dialog passes
        // to it.
        AfxSetFolderChooserHook([&](const QString& title, const QString&) {
            EXPECT_EQ(title, QStringLiteral("Выберите папку для размещения базы данных"));
            return root + QStringLiteral("/own");
        });
        button(dlg, IDC_ZDT_BROWSE)->click();
        // The folder now exists and the name is still "base.old", so this fourth press succeeds.
        button(dlg, IDOK)->click();
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // A name that has a dot is taken as complete and gets no ".zdb".
    EXPECT_EQ(dlg.m_strDatabasePath, root + QStringLiteral("/own/base.old"));
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].first, QStringLiteral("Файл %1 уже существует.\nВыберите другое имя файла")
                                  .arg(QDir::toNativeSeparators(root + QStringLiteral("/data.v2/Занято.zdb"))));
    EXPECT_EQ(shown[0].second, IDS_ZDT_FILE_EXISTS);
    EXPECT_EQ(shown[2].first, QStringLiteral("Путь не существует."));

    EXPECT_EQ(CSelectZDTDialog::MakeDatabasePath(QStringLiteral("/d/x.y"), QStringLiteral("book")),
              QStringLiteral("/d/x.y/book.zdb"));
    // A closing slash on the folder makes no difference to the result.
    EXPECT_EQ(CSelectZDTDialog::MakeDatabasePath(QStringLiteral("/d/"), QStringLiteral("book")),
              CSelectZDTDialog::MakeDatabasePath(QStringLiteral("/d"), QStringLiteral("book")));
}

// Opens the dialogs once for each interface language, mainly to take their pictures; a missing
// resource would show up here as well.
TEST_F(DialogsTest, DialogsInTheOtherLanguages)
{
    for (const char* lang : {"ukr", "eng"}) {
        ASSERT_TRUE(LoadUiLibraries(lang));
        // The language goes into the picture's name, so the sets do not overwrite each other.
        const QString suffix = QLatin1Char('-') + QLatin1String(lang);
        CPatternDialog pattern;
        whileModal([&] {
            // The Ukrainian title is spelt like the Russian one, so only English needs a text of
            // its own.
            EXPECT_EQ(pattern.m_hWnd->windowTitle(), QLatin1String(lang) == QLatin1String("eng")
                                                         ? QStringLiteral("Number format")
                                                         : QStringLiteral("Формат чисел"));
            SavePicture(pattern.m_hWnd, QStringLiteral("pattern") + suffix);
            pattern.EndDialog(IDCANCEL);
        });
        pattern.DoModal();
        CSelectZDTDialog zdt;
        whileModal([&] {
            SavePicture(zdt.m_hWnd, QStringLiteral("selectzdt") + suffix);
            zdt.EndDialog(IDCANCEL);
        });
        zdt.DoModal();
        CAboutBox about;
        whileModal([&] {
            SavePicture(about.m_hWnd, QStringLiteral("about") + suffix);
            about.EndDialog(IDOK);
        });
        about.DoModal();
        CWindowListDialog list;
        whileModal([&] {
            SavePicture(list.m_hWnd, QStringLiteral("windowlist") + suffix);
            list.EndDialog(IDCANCEL);
        });
        list.DoModal();
    }
}
