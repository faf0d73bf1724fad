#pragma once
// The names a report shows for the ids its data sets give: accounts, agents, entities and misc
// items, each read once per report and kept. An unknown id shows as "#id", and 0 as empty.

#include <QHash>
#include <QString>

class ReportNames {
public:
    QString accountCode(long id);
    QString account(long id); // "51 Расчётный счёт"
    QString agent(long id);
    QString entity(long id);
    QString misc(long id);
    // The own company's name, empty when the book names none.
    QString company();

private:
    struct Account {
        QString code, name;
    };
    const Account& accountOf(long id);
    QHash<long, Account> accounts_;
    QHash<long, QString> agents_, entities_, misc_;
};
