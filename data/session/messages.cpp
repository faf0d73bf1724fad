#include "data/session/messages.h"

#include "data/session/hooks.h"
#include "database/error.h"

QString DbLoadString(unsigned id)
{
    switch (id) {
    case IDS_DB_NO_ERROR_INFO: return QStringLiteral("Информация об ошибке недоступна.");
    case IDS_DB_OPENING: return QStringLiteral("Открытие базы данных....");
    case IDS_DB_FILE_NOT_FOUND: return QStringLiteral("Файл '%1' не найден.");
    case IDS_DB_BAD_LOGON: return QStringLiteral("Неправильное имя пользователя или пароль.\nДоступ запрещен.");
    case IDS_DB_CANNOT_CONNECT: return QStringLiteral("Не удалось подключиться к базе данных.\n%1");
    case IDS_DB_NOT_OURS:
        return QStringLiteral("Эта база данных не предназначена для работы\nс программами семейства Земвик.");
    case IDS_DB_VERSION_40:
        return QStringLiteral("Эта база данных для программы Земвик версии 4.0.\n"
                              "Перед работой ее нужно преобразовать в новый формат.");
    case IDS_DB_VERSION_60:
        return QStringLiteral("Эта база данных для программы Земвик версии 6.0.\n"
                              "Перед работой ее нужно преобразовать в новый формат.\n"
                              "Для преобразования запустите SQL-скрипт из комплекта поставки.");
    case IDS_DB_NEWER:
        return QStringLiteral("Эта база данных более новая, чем приложение.\n"
                              "Обновите версию программы, иначе некоторые\nфункции могут работать некорректно.");
    case IDS_DB_OLDER:
        return QStringLiteral("Версия схемы этой базы данных (%1) старше версии %2, которая нужна программе.\n"
                              "Обновите базу данных (zemvik-db upgrade) и откройте ее снова.");
    case IDS_DB_PAYROLL_NOT_OURS:
        return QStringLiteral(
            "Эта база данных не предназначена для работы\nс программой Земвик-зарплата.\n\n"
            "Для преобразования базы данных используйте\nутилиту преобразования из комплекта поставки.");
    case IDS_DB_PAYROLL_NEWER:
        return QStringLiteral("Земвик-зарплата.\nЭта база данных более новая, чем приложение.\n"
                              "Обновите версию программы, иначе некоторые\nфункции могут работать некорректно.");
    case IDS_DB_PAYROLL_OLDER:
        return QStringLiteral("Версия схемы зарплаты в этой базе данных (%1) старше версии %2, "
                              "которая нужна программе.\nОбновите базу данных и откройте ее снова.");
    case IDS_DB_CHANGED_BY_ANOTHER:
    case IDS_DB_LINK_RESTORED:
    case IDS_DB_LINK_DOWN:
    case IDS_DB_LOCKS_LOST:
        // The program's resources give the user's language; below is the text without them.
        if (const auto& load = extGetDbHooks().loadString)
            if (QString text = load(id); !text.isEmpty())
                return text;
        break;
    case IDS_DB_ELEMENT_NOT_FOUND: return QStringLiteral("Элемент не найден. Возможно он удален другим пользователем.");
    default: return {};
    }
    switch (id) {
    case IDS_DB_CHANGED_BY_ANOTHER:
        return QStringLiteral("Этот объект изменён другим пользователем после того, как вы его открыли.\n"
                              "Ваши изменения не записаны и остались в окне: откройте объект заново, "
                              "чтобы увидеть чужие изменения.");
    case IDS_DB_LINK_RESTORED:
        return QStringLiteral("Связь с сервером базы данных была потеряна и восстановлена.\n"
                              "Последнее действие могло не выполниться: проверьте его результат и при "
                              "необходимости повторите.");
    case IDS_DB_LINK_DOWN:
        return QStringLiteral("Связь с сервером базы данных потеряна, восстановить ее не удалось.\n"
                              "Последнее действие могло не выполниться: проверьте его результат, когда "
                              "сервер станет доступен.\n%1");
    case IDS_DB_LOCKS_LOST:
    default:
        return QStringLiteral("Связь с сервером базы данных была потеряна и восстановлена, но эти блокировки "
                              "за время разрыва занял другой пользователь и они вами больше не удерживаются:\n"
                              "%1\nПоследнее действие могло не выполниться: проверьте его результат.");
    }
}

QString DbStateMessage(const QString& sqlState, const QString& detail)
{
    if (sqlState == QLatin1String(zdb::kStaleSqlState))
        return DbLoadString(IDS_DB_CHANGED_BY_ANOTHER);
    if (sqlState == QLatin1String(zdb::kNotRepeatedSqlState))
        return DbLoadString(IDS_DB_LINK_RESTORED);
    if (sqlState == QLatin1String(zdb::kServerDownSqlState))
        return DbFormatString(IDS_DB_LINK_DOWN, detail);
    if (sqlState == QLatin1String(zdb::kLocksLostSqlState))
        return DbFormatString(IDS_DB_LOCKS_LOST, detail);
    return {};
}

QString DbFormatString(unsigned id, const QString& a1, const QString& a2)
{
    const QString pattern = DbLoadString(id);
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && (pattern[i + 1] == u'1' || pattern[i + 1] == u'2')) {
            out += pattern[i + 1] == u'1' ? a1 : a2;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
