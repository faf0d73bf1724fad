/*
 * Runs one command on a book from the command line: makes a book, upgrades or checks its schema,
 * calls a procedure, or turns on the script role's logon. RunDbTool takes the user out of the
 * arguments, picks the verb and hands the rest to that verb's function; named options are taken
 * out before the remaining arguments are counted. Apart from create, the verbs open their book
 * through openLink, which has linkString complete the link file's connection string with user and
 * password. Failures travel as exceptions up to RunDbTool, which writes their text to the error
 * stream and returns 1.
 */
#include "database/tool/dbtool.h"

#include "database/bookfile.h"
#include "database/connection.h"
#include "database/error.h"
#include "database/schema.h"
#include "database/references.h"
#include "database/server.h"
#include "database/totals.h"
#include "platform/oledb/command.h"
#include "platform/oledb/connstring.h"
#include "platform/oledb/udl.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <termios.h>
#include <unistd.h>

namespace {

// Also serves as the text of a Fail when a verb gets the wrong number of arguments. It ends with a
// line break, which the handler in RunDbTool takes into account.
const char kUsage[] = "Usage:\n"
                      "  zemvik-db create FILE.zdb [--udl FILE.udl]\n"
                      "  zemvik-db create --server \"host=H port=P user=U\" --database NAME [--udl FILE.udl]\n"
                      "  zemvik-db upgrade FILE.udl\n"
                      "  zemvik-db check FILE.udl [--rebuild-totals]\n"
                      "  zemvik-db call FILE.udl \"{call name} ?, ?\" [VALUE ...]\n"
                      "  zemvik-db script-login FILE.udl SCRIPT.conn\n"
                      "Values: null, i:N, r:N, s:TEXT, date:YYYY-MM-DD, cy:N.NNNN, or N / TEXT as they read.\n"
                      "A book with users is opened as the user that --user NAME (before or after the verb) or\n"
                      "ZEMVIK_USER names. Passwords are never given on the command line: set ZEMVIK_PASSWORD,\n"
                      "or type it when asked on a terminal.\n";

// Ends the command from any depth with a message for the person at the keyboard. RunDbTool catches
// it by type, apart from the errors of the database and of the data source layer.
struct Fail {
    QString text;
};

// Takes the named option and its value out of args, so that what remains can be read by position.
// An absent option gives an empty string, the same as one given with an empty value; a name
// standing last, with no value after it, fails. Only the first occurrence is taken: a repeated
// option stays in args and is then counted as an ordinary argument.
QString option(QStringList& args, const QString& name)
{
    const qsizetype i = args.indexOf(name);
    if (i < 0)
        return {};
    if (i + 1 >= args.size())
        throw Fail{QStringLiteral("%1 needs a value.").arg(name)};
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

// Anything on a command line is shown to every user of the computer (ps, /proc), and often kept
// in the shell's history: a connection string given there must not hold a password.
void refusePassword(const QString& connectionText)
{
    // The word must stand at the start or after a blank or a semicolon, in any case of letters, so
    // that both "host=h password=x" and "Host=h;Password = x" are caught.
    static const QRegularExpression key(QStringLiteral("(^|[\\s;])password\\s*="),
                                        QRegularExpression::CaseInsensitiveOption);
    if (key.match(connectionText).hasMatch())
        throw Fail{QStringLiteral("A password is never given on the command line, where other users of the "
                                  "computer can read it: remove it from --server and set ZEMVIK_PASSWORD instead.")};
}

// The password of `user`, typed on the terminal without being shown; empty when the tool does not
// run on a terminal (a script sets ZEMVIK_PASSWORD instead).
QString askPassword(const QString& user)
{
    if (!isatty(STDIN_FILENO))
        return {};
    termios before{};
    // Echo is changed only when the current settings could be read, since those are what must be
    // put back afterwards.
    const bool quiet = tcgetattr(STDIN_FILENO, &before) == 0;
    if (quiet) {
        termios hidden = before;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards input typed before the prompt, so stray keys do not become part
        // of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    // The prompt goes to stderr, so it stays visible, and out of the results, when standard output
    // is redirected.
    QTextStream(stderr) << "Password for " << user << ": " << Qt::flush;
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    // The Enter key was not echoed either, so the line break after the prompt is written here.
    QTextStream(stderr) << "\n";
    return password;
}

// The connection string of a link, as the user named on the command line or in the environment,
// with the password from the environment or the terminal.
QString linkString(const QString& udl, const QString& user)
{
    const oledb::UdlResult r = oledb::ReadUdlFile(udl);
    if (FAILED(r.hr))
        throw Fail{r.error};
    auto cs = oledb::ConnectionString::parse(r.initString);
    // A user named by the caller replaces the one in the link; without one, the link's own User ID
    // stands.
    if (!user.isEmpty())
        cs->set(QStringLiteral("User ID"), user);
    // A password already in the link wins over the environment and the terminal. Otherwise
    // ZEMVIK_PASSWORD is used, and the terminal is asked only when that is empty and the caller
    // named a user. If all of these give nothing, the string goes on without a password and the
    // logon decides.
    if (!cs->contains(QStringLiteral("Password"))) {
        QString password = qEnvironmentVariable("ZEMVIK_PASSWORD");
        if (password.isEmpty() && !user.isEmpty())
            password = askPassword(user);
        if (!password.isEmpty())
            cs->set(QStringLiteral("Password"), password);
    }
    return cs->toString();
}

// The tool works on a book directly, past the procedures' rights: on PostgreSQL as the book's
// owner only (its users reach the book through the book server).
void openLink(oledb::DataSource& ds, const QString& udl, const QString& user)
{
    try {
        ds.Initialize(linkString(udl, user));
    } catch (const oledb::Exception& e) {
        // A single-file book with users asks for one of them, which the link alone does not name.
        if (user.isEmpty() && e.description().startsWith(QLatin1String("Login failed for user ''")))
            throw Fail{e.description()
                       + QStringLiteral(" The book has users: name one with --user NAME (or ZEMVIK_USER) and give "
                                        "the password in ZEMVIK_PASSWORD or when asked.")};
        throw Fail{e.description()};
    }
    // Checked after the logon, because ownership can only be asked of an open connection.
    if (ds.connection() && !zdb::ownsDatabase(*ds.connection()))
        throw Fail{QStringLiteral("zemvik-db works on a PostgreSQL book as the owner of its database only.")};
}

// Makes the book and the link file that leads to it: on a server when --server is given, otherwise
// as a single file. It takes no user from RunDbTool; on a server the account comes from the
// --server text.
int create(QStringList args, QTextStream& out)
{
    QString udl = option(args, QStringLiteral("--udl"));
    const QString server = option(args, QStringLiteral("--server"));
    const QString database = option(args, QStringLiteral("--database"));
    if (!server.isEmpty()) {
        refusePassword(server);
        if (database.isEmpty() || !args.isEmpty())
            throw Fail{QString::fromLatin1(kUsage)};
        // The default link is named after the database and lands in the current folder.
        if (udl.isEmpty())
            udl = database + QStringLiteral(".udl");
        // Looked at before the database is made, so that a name already taken costs nothing on the
        // server.
        if (QFileInfo::exists(udl))
            throw Fail{QStringLiteral("The file '%1' already exists.").arg(udl)};
        zdb::ConnectionSettings s = zdb::parseLibpqSettings(server);
        s.password = qEnvironmentVariable("ZEMVIK_PASSWORD");
        // Stands outside the try below on purpose: if this call fails, the handler must not run,
        // or it would drop a database of that name which this command did not make.
        zdb::createServerDatabase(s, database);
        try {
            // A copy of the settings with the new database's name; s keeps the ones used to create
            // the database and, if the schema fails, to drop it.
            zdb::ConnectionSettings d = s;
            d.database = database;
            auto conn = zdb::Connection::open(d);
            zdb::createSchema(*conn);
        } catch (...) {
            zdb::dropServerDatabase(s, database); // leaves no half-made database behind
            throw;
        }
        // The password is left out of the link; linkString supplies it at each later opening.
        oledb::ConnectionString cs = *oledb::ConnectionString::parse(QStringLiteral("Provider=PostgreSQL"));
        cs.set(QStringLiteral("Host"), s.host);
        cs.set(QStringLiteral("Port"), QString::number(s.port));
        cs.set(QStringLiteral("Database"), database);
        cs.set(QStringLiteral("User ID"), s.user);
        QString error;
        if (!oledb::WriteUdlFile(udl, cs.toString(), &error))
            throw Fail{error};
        out << "Created database " << database << " and " << udl << "\n";
        return 0;
    }
    if (args.size() != 1)
        throw Fail{QString::fromLatin1(kUsage)};
    // The link stores this path, so it is made absolute: the book is then found whatever folder a
    // later command is started from.
    const QString file = QFileInfo(args.at(0)).absoluteFilePath();
    // The default link stands beside the book and only the last suffix is replaced:
    // /data/shop.2024.zdb gets /data/shop.2024.udl.
    if (udl.isEmpty())
        udl = QFileInfo(file).path() + u'/' + QFileInfo(file).completeBaseName() + QStringLiteral(".udl");
    udl = QFileInfo(udl).absoluteFilePath();
    // Leftovers of both names are cleared before the check for an existing link.
    for (const QString& note : zdb::removeLeftovers(file) + zdb::removeLeftovers(udl))
        out << note << "\n";
    if (QFileInfo::exists(udl))
        throw Fail{QStringLiteral("The file '%1' already exists.").arg(udl)};
    zdb::ConnectionSettings s;
    s.engine = zdb::Engine::SQLite;
    s.file = file;
    // The link is made first and placed last: a link always leads to a whole book.
    oledb::ConnectionString cs = *oledb::ConnectionString::parse(QStringLiteral("Provider=SQLite"));
    cs.set(QStringLiteral("Data Source"), file);
    // The order matters: the link's contents are written aside, the book is created, and only then
    // is the link placed. If creating the book throws, place() is not reached. place() can still
    // find the name taken, although it was free at the check above.
    zdb::PendingFile link(udl);
    link.write(oledb::UdlFileContents(cs.toString()));
    zdb::createBookFile(s);
    if (!link.place())
        throw Fail{QStringLiteral("The file '%1' already exists.").arg(udl)};
    out << "Created " << file << " and " << udl << "\n";
    return 0;
}

// Brings the schema of the linked book to the latest revision and prints what was done. Equal
// revisions before and after mean there was nothing to upgrade; the path of a copy is printed only
// when the report names one.
int upgrade(const QStringList& args, const QString& user, QTextStream& out)
{
    if (args.size() != 1)
        throw Fail{QString::fromLatin1(kUsage)};
    oledb::DataSource ds;
    openLink(ds, args.at(0), user);
    const zdb::UpgradeReport r = zdb::upgradeSchema(*ds.connection());
    for (const QString& note : r.leftovers + r.notes)
        out << note << "\n";
    if (r.from == r.to)
        out << "The database is up to date (revision " << r.to << ").\n";
    else
        out << "Upgraded from revision " << r.from << " to " << r.to
            << (r.backup.isEmpty() ? QString() : QStringLiteral("; copy kept in ") + r.backup) << ".\n";
    return 0;
}

// The schema, and the turnover totals against the transactions and the analytics of postings
// whose elements are gone (of a book at the latest revision); with --rebuild-totals the totals are written afresh from the transactions first.
int check(QStringList args, const QString& user, QTextStream& out)
{
    // The flag has no value, so it is removed by itself rather than through option(). Its old
    // index is kept, and from here on only tells whether the flag was given.
    const qsizetype rebuild = args.indexOf(QStringLiteral("--rebuild-totals"));
    if (rebuild >= 0)
        args.remove(rebuild);
    if (args.size() != 1)
        throw Fail{QString::fromLatin1(kUsage)};
    oledb::DataSource ds;
    openLink(ds, args.at(0), user);
    zdb::Connection& conn = *ds.connection();
    QStringList problems = zdb::checkSchema(conn);
    // Totals and references are looked at only when the schema shows no problem. With a faulty
    // schema --rebuild-totals therefore writes nothing, and only the schema's problems are listed.
    if (problems.isEmpty()) {
        if (rebuild >= 0) {
            zdb::totals::rebuild(conn);
            out << "The turnover totals were rebuilt from the transactions.\n";
        }
        // Runs after a rebuild as well, so the fresh totals are compared with the transactions
        // too.
        problems << zdb::totals::verify(conn);
        problems << zdb::references::dangling(conn);
    }
    for (const QString& p : problems)
        out << p << "\n";
    if (problems.isEmpty())
        out << "OK\n";
    // Problems found give exit code 1, the same as a failed command, so a script can test for 0
    // alone.
    return problems.isEmpty() ? 0 : 1;
}

// Lets the role zemvik_script log on to the book's database with the password of the script
// login's connection file, the file the book server's settings name as 'script' (host=... port=...
// user=zemvik_script password=...), which must be private as the server wants it.
int scriptLogin(const QStringList& args, const QString& user, QTextStream& out)
{
    if (args.size() != 2)
        throw Fail{QString::fromLatin1(kUsage)};
    const QString file = args.at(1);
    const QString what = QStringLiteral("The script login's connection file '%1'").arg(file);
    // The file's state is judged before it is opened, and the whole file is judged before the book
    // is, so a bad file is reported without a logon.
    if (zdb::secretFileState(file) == zdb::SecretFile::Missing)
        throw Fail{what + QStringLiteral(" cannot be read.")};
    if (zdb::secretFileState(file) == zdb::SecretFile::Exposed)
        throw Fail{what
                   + QStringLiteral(" may be read by others: it must belong to you and be readable by you only "
                                    "(chmod 600).")};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw Fail{what + QStringLiteral(" cannot be read.")};
    // Trimmed because a text file usually ends with a line break, which is not part of the
    // settings.
    const zdb::ConnectionSettings login = zdb::parseLibpqSettings(QString::fromUtf8(f.readAll()).trimmed());
    if (login.user != QLatin1String("zemvik_script") || login.password.isEmpty())
        throw Fail{what + QStringLiteral(" must name the user zemvik_script and a password.")};
    oledb::DataSource ds;
    openLink(ds, args.at(0), user);
    const std::shared_ptr<zdb::Connection> conn = ds.connection();
    if (!conn || conn->dialect().engine() != zdb::Engine::PostgreSQL || !conn->nativeHandle())
        throw Fail{QStringLiteral("Only a book on PostgreSQL, reached directly, has a script login.")};
    zdb::enableScriptLogin(*conn, login.password);
    out << "The role zemvik_script logs on to the book's database with the password of " << file
        << "; name the file in the book server's settings (script=" << file << ").\n";
    return 0;
}

// Binds one command-line value to a marker. A prefix fixes the type; without one, text that reads
// as a 32-bit integer is sent as such and the rest as text. So 007 arrives as the number 7 and
// s:007 as the text, 1.5 arrives as text and r:1.5 as a real, and s:null passes the word itself.
void setValue(oledb::Command& cmd, int ordinal, const QString& arg)
{
    VARIANT v{};
    bool ok = true;
    if (arg.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
        cmd.SetNull(ordinal);
    } else if (arg.startsWith(QLatin1String("i:"))) {
        cmd.SetI4(ordinal, arg.mid(2).toInt(&ok));
    } else if (arg.startsWith(QLatin1String("r:"))) {
        cmd.SetR8(ordinal, arg.mid(2).toDouble(&ok));
    } else if (arg.startsWith(QLatin1String("s:"))) {
        cmd.SetWStr(ordinal, arg.mid(2), 131072);
    } else if (arg.startsWith(QLatin1String("date:"))) {
        const QDate d = QDate::fromString(arg.mid(5), Qt::ISODate);
        ok = d.isValid();
        v.vt = VT_DATE;
        // A VT_DATE counts days from 30 December 1899: date:2024-01-01 becomes 45292.
        v.date = double(QDate(1899, 12, 30).daysTo(d));
        cmd.SetVariant(ordinal, v);
    } else if (arg.startsWith(QLatin1String("cy:"))) {
        const QStringList parts = arg.mid(3).split(u'.');
        // The sign is read from the text because the whole part can lose it: "-0" converts to 0.
        // For cy:-0.5 the units start at 0, and 5000 is then subtracted, giving -5000.
        const bool negative = arg.mid(3).startsWith(u'-');
        // Money is counted in ten-thousandths, in integers, so no binary fraction can round it:
        // cy:12.5 gives 120000 + 5000 = 125000.
        qint64 units = parts.value(0).toLongLong(&ok) * 10000;
        // Padding and cutting to four digits gives the fraction its weight: "5" becomes 5000 and
        // "05" becomes 0500. Digits past the fourth are dropped, not rounded.
        const QString frac = (parts.value(1) + QStringLiteral("0000")).left(4);
        units += (negative ? -1 : 1) * frac.toLongLong();
        ok = ok && parts.size() <= 2;
        v.vt = VT_CY;
        v.cyVal.int64 = units;
        cmd.SetVariant(ordinal, v);
    } else {
        const int n = arg.toInt(&ok);
        if (ok)
            cmd.SetI4(ordinal, n);
        else
            cmd.SetWStr(ordinal, arg, 131072);
        // Not reading as a number is no failure here, since the value went out as text.
        ok = true;
    }
    // Tested after binding: a value that failed may already be bound, but the exception leaves
    // callProcedure before the command is executed.
    if (!ok)
        throw Fail{QStringLiteral("The value '%1' does not read as its type.").arg(arg)};
}

// One cell as text that setValue's notation can mostly take back. NULL gives an empty cell, the
// same as an empty string. Backslashes are doubled before tabs and line breaks are escaped; the
// other way round, the backslashes of the escapes would be doubled too.
QString cellText(const oledb::Rowset& rs, int column)
{
    if (rs.GetStatus(column) == oledb::DBSTATUS_S_ISNULL)
        return {};
    VARIANT v{};
    rs.GetVariant(column, &v);
    QString text;
    switch (v.vt) {
    case VT_DATE: {
        const double days = v.date;
        // Rounded to whole milliseconds, because a time of day is seldom an exact binary fraction
        // of a day. 45292.5 prints as 2024-01-01T12:00:00, while 45292 falls on midnight and
        // prints as the date alone.
        const QDateTime t = QDateTime(QDate(1899, 12, 30), QTime(0, 0)).addMSecs(qint64(std::llround(days * 86400000.0)));
        text = t.time() == QTime(0, 0) ? t.date().toString(Qt::ISODate) : t.toString(Qt::ISODate);
        break;
    }
    case VT_CY: {
        const qint64 n = v.cyVal.int64;
        // The sign is set apart so that amounts between -1 and 0 keep it: -5000 prints as -0.5000.
        // The remainder is filled with zeros to four digits: 120005 prints as 12.0005.
        const qint64 a = n < 0 ? -n : n;
        text = QStringLiteral("%1%2.%3").arg(n < 0 ? "-" : "").arg(a / 10000).arg(a % 10000, 4, 10, QChar(u'0'));
        break;
    }
    case VT_I4: text = QString::number(v.lVal); break;
    // Fifteen significant digits hide binary rounding noise: the sum of 0.1 and 0.2 prints as 0.3.
    case VT_R8: text = QString::number(v.dblVal, 'g', 15); break;
    case VT_BSTR: text = OleStrToQString(v.bstrVal); break;
    default: break;
    }
    // Releases the string that a VT_BSTR value owns; text is already filled by then.
    VariantClear(&v);
    // One row per line: tabs and line breaks inside a value are written as \t and \n.
    text.replace(u'\\', QLatin1String("\\\\")).replace(u'\t', QLatin1String("\\t")).replace(u'\n', QLatin1String("\\n"));
    return text;
}

// Runs one call and prints its return value, if it has one, and then its result sets as lines of
// cells separated by tabs.
int callProcedure(const QStringList& args, const QString& user, QTextStream& out)
{
    if (args.size() < 2)
        throw Fail{QString::fromLatin1(kUsage)};
    oledb::DataSource ds;
    openLink(ds, args.at(0), user);
    oledb::Session session;
    session.Open(ds);
    oledb::Command cmd(session, args.at(1));
    // Ordinals count from 1. When the call returns a value, ordinal 1 belongs to that output, and
    // the first value given goes to ordinal 2.
    const int first = cmd.callText().returnsValue ? 2 : 1;
    const QStringList values = args.mid(2);
    // Compared before anything is bound or run, so a missing or extra value stops the call.
    if (values.size() != cmd.callText().markers)
        throw Fail{QStringLiteral("The command has %1 markers but %2 values were given.")
                       .arg(cmd.callText().markers)
                       .arg(values.size())};
    for (int i = 0; i < values.size(); ++i)
        setValue(cmd, first + i, values.at(i));
    oledb::MultipleResults results = cmd.ExecuteMultiple();
    if (cmd.callText().returnsValue)
        out << "RETURN\t" << cmd.GetOutputI4(1) << "\n";
    oledb::Rowset rs;
    // The same rowset object is filled with each result in turn, until GetResult gives something
    // other than S_OK.
    for (int set = 0; results.GetResult(&rs) == S_OK; ++set) {
        if (set > 0)
            out << "\n"; // an empty line between result sets
        while (rs.MoveNext() == S_OK) {
            QStringList cells;
            for (int c = 1; c <= rs.GetColumnCount(); ++c)
                cells << cellText(rs, c);
            out << cells.join(u'\t') << "\n";
        }
    }
    return 0;
}

} // namespace

// Returns 0 on success, 1 when a command fails or check finds problems, and 2 when no verb or an
// unknown one is given. The arguments start after the program's name.
int RunDbTool(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QStringList args = arguments;
    if (args.isEmpty()) {
        err << kUsage;
        return 2;
    }
    try {
        // The user may stand before or after the verb; the environment names one otherwise.
        QString user = option(args, QStringLiteral("--user"));
        // --user wins over ZEMVIK_USER. With neither, user stays empty and the link's own user is
        // kept.
        if (user.isEmpty())
            user = qEnvironmentVariable("ZEMVIK_USER");
        if (args.isEmpty()) {
            err << kUsage;
            return 2;
        }
        const QString verb = args.takeFirst();
        if (verb == QLatin1String("create"))
            return create(args, out);
        if (verb == QLatin1String("upgrade"))
            return upgrade(args, user, out);
        if (verb == QLatin1String("check"))
            return check(args, user, out);
        if (verb == QLatin1String("call"))
            return callProcedure(args, user, out);
        if (verb == QLatin1String("script-login"))
            return scriptLogin(args, user, out);
        err << kUsage;
        return 2;
    } catch (const Fail& f) {
        // The usage text already ends with a line break; other messages get one here.
        err << f.text << (f.text.endsWith(u'\n') ? "" : "\n");
    } catch (const zdb::Error& e) {
        err << e.text() << "\n";
    } catch (const oledb::Exception& e) {
        err << e.description() << "\n";
    }
    return 1;
}
