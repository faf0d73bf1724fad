#include "data/session/datalink.h"

#include "data/session/hooks.h"
#include "platform/oledb/connstring.h"
#include "platform/oledb/udl.h"

#include <QDebug>
#include <QFileInfo>

bool extCreateUDL(void* parent, const QString& path)
{
    // An existing file is never replaced; refusing before the dialog spares the user building a
    // connection that could not be kept. The writer refuses it again should it appear meanwhile.
    if (path.isEmpty() || QFileInfo::exists(path))
        return false;
    const auto& prompt = extGetDbHooks().promptDataLink;
    if (!prompt)
        return false;
    QList<QPair<QString, QString>> properties;
    if (!prompt(parent, properties))
        return false;

    oledb::ConnectionString link;
    for (const auto& [key, value] : properties)
        link.set(key, value);
    // A password stays out of the file whatever the dialog handed back.
    link.remove(QStringLiteral("Password"));
    link.remove(QStringLiteral("Pwd"));
    if (link.provider().isEmpty())
        return false;

    QString error;
    if (!oledb::WriteUdlFile(path, link.toString(), &error)) {
        qWarning().noquote() << error;
        return false;
    }
    return true;
}
