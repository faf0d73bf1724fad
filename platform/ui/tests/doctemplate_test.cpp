// Saving and closing every document of a template together.
#include "platform/ui/docview.h"

#include "platform/core/context.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Every question about unsaved changes, and every close, by document title, in the order asked.
std::vector<QString> g_asked;
std::vector<QString> g_closed;

class AskingDoc : public CDocument {
public:
    bool keep = true; // the user's answer: false is Cancel
    std::function<void()> onAsked; // what saving this one does besides
    std::function<void()> onClosing; // what closing this one does besides

    bool SaveModified() override
    {
        g_asked.push_back(GetTitle());
        if (onAsked)
            onAsked();
        return keep;
    }
    void OnCloseDocument() override
    {
        g_closed.push_back(GetTitle());
        if (onClosing)
            onClosing();
        CDocument::OnCloseDocument(); // the template ends this object
    }
};

class DocTemplateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_asked.clear();
        g_closed.clear();
    }

    AskingDoc* open(const QString& title)
    {
        auto* doc = static_cast<AskingDoc*>(tmpl.OpenDocumentFile(QString(), FALSE));
        doc->SetTitle(title);
        return doc;
    }

    CWinApp app;
    CDocTemplate tmpl{0, [] { return new AskingDoc; }, nullptr, [] { return new CView; }};
};

} // namespace

TEST_F(DocTemplateTest, CancelStopsTheQuestionsAndKeepsEveryDocumentOpen)
{
    open(QStringLiteral("a"));
    open(QStringLiteral("b"))->keep = false;
    open(QStringLiteral("c"));
    for (bool closing : {false, true}) {
        g_asked.clear();
        EXPECT_FALSE(closing ? tmpl.CloseAllOwned() : tmpl.SaveAllModified());
        EXPECT_EQ(g_asked, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
        EXPECT_EQ(tmpl.Documents().size(), 3u);
    }
}

TEST_F(DocTemplateTest, CloseAllOwnedAsksEachDocumentOnceThenClosesThemAll)
{
    open(QStringLiteral("a"));
    open(QStringLiteral("b"));
    EXPECT_TRUE(tmpl.CloseAllOwned());
    EXPECT_EQ(g_asked, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(tmpl.Documents().empty());
    EXPECT_TRUE(tmpl.CloseAllOwned()); // nothing open: nothing to ask
    EXPECT_EQ(g_asked.size(), 2u);
}

TEST_F(DocTemplateTest, ADocumentClosedByAnotherOnesSaveIsNotAsked)
{
    AskingDoc* a = open(QStringLiteral("a"));
    AskingDoc* b = open(QStringLiteral("b"));
    open(QStringLiteral("c"));
    a->onAsked = [b] { b->OnCloseDocument(); };
    EXPECT_TRUE(tmpl.SaveAllModified());
    EXPECT_EQ(g_asked, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(tmpl.Documents().size(), 2u);
}

TEST_F(DocTemplateTest, ADocumentClosedByAnotherOnesCloseIsClosedOnce)
{
    AskingDoc* a = open(QStringLiteral("a"));
    AskingDoc* b = open(QStringLiteral("b"));
    open(QStringLiteral("c"));
    a->onClosing = [b] { b->OnCloseDocument(); };
    tmpl.CloseAllDocuments();
    EXPECT_EQ(g_closed, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_TRUE(tmpl.Documents().empty());
}

// The application object is the context's: a second context sees none until it makes its own,
// and the first sees its own again when the second ends.
TEST(WinAppContext, EachContextSeesItsOwnApplication)
{
    ScopedContext outer;
    CWinApp first;
    CWnd frame;
    first.m_pMainWnd = &frame;
    ASSERT_EQ(AfxGetApp(), &first);
    {
        ScopedContext inner;
        EXPECT_EQ(AfxGetApp(), nullptr);
        EXPECT_EQ(AfxGetMainWnd(), nullptr);
        {
            CWinApp second;
            EXPECT_EQ(AfxGetApp(), &second);
        }
        EXPECT_EQ(AfxGetApp(), nullptr); // the ended one is not left behind
    }
    EXPECT_EQ(AfxGetApp(), &first);
    EXPECT_EQ(AfxGetMainWnd(), &frame);
    first.m_pMainWnd = nullptr;
}
