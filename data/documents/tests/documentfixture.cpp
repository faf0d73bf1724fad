/*
 * Makes binders and folders with the library's own creation calls. The checks are non-fatal: a
 * failed creation marks the test failed, yet the id is still returned and the test runs on.
 */
#include "data/documents/tests/documentfixture.h"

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

QStringList DocumentFixture::takeMessages()
{
    QStringList out;
    for (const Message& m : messages_)
        out << m.text;
    messages_.clear();
    return out;
}
