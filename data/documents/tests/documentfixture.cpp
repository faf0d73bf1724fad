#include "data/documents/tests/documentfixture.h"

#include "data/access/acl.h"

void DocumentFixture::SetUp()
{
    DbFixture::SetUp();
    if (IsSkipped())
        return;
    ASSERT_TRUE(opened());
}

void DocumentFixture::TearDown()
{
    extGetAcl().Clear();
    DbFixture::TearDown();
}

long DocumentFixture::binder(long parent, short type, const QString& name)
{
    SHORT_BINDER_INFO b;
    b.Type = type;
    b.Name = name;
    EXPECT_TRUE(b.DB_CreateNew(parent, GUID_NULL)) << name.toStdString();
    EXPECT_NE(b.ID, 0) << name.toStdString();
    return b.ID;
}

long DocumentFixture::folder(long parent, const QString& name)
{
    const long id = SHORT_FOLDER_INFO::DB_CreateNew(parent, 0, name, GUID_NULL);
    EXPECT_NE(id, 0) << name.toStdString();
    return id;
}

void DocumentFixture::actAsPlainUser()
{
    extGetIDataSource()->Mode &= ~DWORD(CIDataSource::ModeAdmin);
    extGetAcl().Clear();
}

CTreePath DocumentFixture::pathOf(std::initializer_list<long> ids)
{
    CTreePath p;
    for (long id : ids)
        p.Add(DWORD(id));
    return p;
}

QUERY_TREE DocumentFixture::levelOf(std::initializer_list<long> ids)
{
    QUERY_TREE q;
    for (long id : ids)
        q.Add(DWORD(id));
    return q;
}

QStringList DocumentFixture::takeMessages()
{
    QStringList out;
    for (const Message& m : messages_)
        out << m.text;
    messages_.clear();
    return out;
}

QStringList BinderRows::names() const
{
    return namesOf(rows);
}

QStringList FolderRows::names() const
{
    return namesOf(rows);
}
