#include "database/tests/restartwriters.h"

#include "database/error.h"
#include "database/tests/testdb.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <thread>
#include <vector>

namespace zdbtest {

namespace {

constexpr double kLostLinkDay = 46096; // 15.03.2026

// An error that tells its user the action may or may not have been done (the link went and the
// call was not repeated, or the server cannot reach its database): the only answer a save whose
// commit may have happened can get.
bool toldOutcomeUnknown(const zdb::Error& e)
{
    return e.kind() == zdb::Error::Kind::Lost
           && (e.sqlState() == QLatin1String(zdb::kNotRepeatedSqlState)
               || e.sqlState() == QLatin1String(zdb::kServerDownSqlState)
               || e.sqlState() == QLatin1String(zdb::kLocksLostSqlState));
}

} // namespace

QVariantList operationHeader(qlonglong sum)
{
    QVariantList args(30);
    args[0] = 0;
    args[1] = kLostLinkDay;
    args[2] = sum;
    args[6] = 2;
    return args;
}

int saveOperation(zdb::Connection& conn, qlonglong first, qlonglong second, int* id, int rule)
{
    *id = 0;
    if (!conn.begin())
        throw zdb::Error(zdb::Error::Kind::Engine, QStringLiteral("no transaction"));
    try {
        QVariantList header = operationHeader(first + second);
        if (rule != 0) {
            zdb::Call number = callProcedure(conn, "bp_operation_autonum", {rule});
            if (!number.results().at(0).next())
                throw zdb::Error(zdb::Error::Kind::Engine, QStringLiteral("no number"));
            header[9] = number.results().at(0).text(0);
        }
        *id = callProcedure(conn, "bp_operation_update", header).returnValue().value_or(0);
        int row = 0;
        for (qlonglong sum : {first, second}) {
            QVariantList t(24);
            t[0] = 0;
            t[1] = *id;
            t[2] = 0;
            t[3] = row++;
            t[10] = sum;
            callProcedure(conn, "bp_trans_update", t);
        }
        callProcedure(conn, "bp_trans_setdone", {*id});
        if (!conn.commit())
            throw zdb::Error(zdb::Error::Kind::Engine, QStringLiteral("no commit"));
    } catch (...) {
        conn.rollback();
        throw;
    }
    return *id;
}

void writersGoOnThroughRestarts(ScratchServer& server, int kClients, const Connect& connect, const Connect& direct)
{
    constexpr int kSavesBetween = 5; // per client, before each restart and after the last
    const int rounds = std::max(1, qEnvironmentVariableIntValue("ZEMVIK_RESTART_ROUNDS"));
    struct Attempt {
        int id;
        qlonglong total;
        bool done; // reported done
        QString told; // otherwise what its client was told, and whether that said "may not be done"
        bool unknown;
    };
    struct Client {
        std::vector<Attempt> attempts;
        std::atomic<int> saved{0};
        QString failure; // an error that is no loss of the link
        int mostFailedWhileUp = 0; // of one round, saves begun and failed while the server ran
    };
    std::vector<Client> clients(kClients);
    std::atomic<bool> finished{false};
    std::atomic<int> round{0};
    // Odd while the server is being restarted; even while it runs, after its start finished.
    std::atomic<int> phase{0};
    std::vector<std::atomic<int>> savedInRound(size_t(kClients * (rounds + 1)));
    const int rule = callProcedure(*direct(), "bp_autonum_update", {0, "Ордера", "Р-", "", 1}).returnValue().value_or(0);
    ASSERT_NE(rule, 0);

    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            Client& me = clients[size_t(c)];
            std::unique_ptr<zdb::Connection> conn;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            int failedWhileUp = 0, failedPhase = -1;
            for (int i = 0; !finished && std::chrono::steady_clock::now() < deadline; ++i) {
                const qlonglong first = (i + 1) * 100, second = c + 1;
                int id = 0;
                const int began = phase;
                try {
                    if (!conn)
                        conn = connect();
                    const int r = round;
                    saveOperation(*conn, first, second, &id, rule);
                    me.attempts.push_back({id, first + second, true, {}, false});
                    ++me.saved;
                    ++savedInRound[size_t(r * kClients + c)];
                    failedWhileUp = 0;
                } catch (const zdb::Error& e) {
                    me.attempts.push_back({id, first + second, false, e.text(), toldOutcomeUnknown(e)});
                    // A save begun and failed while the server ran throughout: once a restart
                    // is over, a client stuck in a transaction its server no longer holds would
                    // fail every save from here on.
                    if (began % 2 == 0 && phase == began) {
                        failedWhileUp = failedPhase == began ? failedWhileUp + 1 : 1;
                        failedPhase = began;
                        me.mostFailedWhileUp = std::max(me.mostFailedWhileUp, failedWhileUp);
                    }
                    if (e.kind() == zdb::Error::Kind::Lost || e.kind() == zdb::Error::Kind::Refused) {
                        // Refused: the first connection while the server is down. Wait a little.
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        continue;
                    }
                    me.failure = e.text();
                    return;
                }
            }
        });
    }
    const auto allSaved = [&](int r) {
        for (int c = 0; c < kClients; ++c)
            if (savedInRound[size_t(r * kClients + c)] < kSavesBetween && clients[size_t(c)].failure.isEmpty())
                return false;
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int r = 0; r <= rounds; ++r) {
        while (!allSaved(r) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (r < rounds) {
            // Every other restart is a crash, whose start recovers first: the clients meet a
            // database that is starting up, as well as one that is gone.
            ++phase;
            const bool restarted = server.restart(r % 2 ? ScratchServer::Stop::Crash : ScratchServer::Stop::Fast);
            ++phase;
            if (!restarted)
                break; // told by the server's tool; the clients still stop and are joined
            ++round;
        }
    }
    finished = true;
    for (std::thread& t : threads)
        t.join();

    auto check = direct();
    std::map<int, std::pair<qlonglong, qlonglong>> book; // id: header's sum, rows' sum
    std::map<QString, int> numbers; // each operation's number: its id
    {
        zdb::Statement q = check->statement("SELECT o.op_id, o.op_sum, (SELECT sum(t.tr_sum) FROM transactions t "
                                            "WHERE t.op_id = o.op_id), o.op_docno FROM operations o");
        q.run({});
        while (q.next()) {
            book[int(q.integer(0))] = {q.integer(1), q.integer(2)};
            const QString number = q.text(3);
            EXPECT_FALSE(number.isEmpty()) << "operation " << q.integer(0) << " was saved without its number";
            EXPECT_TRUE(number.isEmpty() || numbers.emplace(number, int(q.integer(0))).second)
                << "the number " << number.toStdString() << " was given twice";
        }
    }
    // Every save has a sum of its own, by which it is found: the id a failed save was given may
    // be given again to a later save once the failed one was rolled back.
    std::map<qlonglong, int> stored; // the header's sum: the operation's id
    for (const auto& [id, sums] : book) {
        EXPECT_EQ(sums.first, sums.second) << "operation " << id << " is half-written";
        EXPECT_TRUE(stored.emplace(sums.first, id).second) << "the save of " << sums.first << " is stored twice";
    }
    size_t known = 0;
    for (int c = 0; c < kClients; ++c) {
        const Client& me = clients[size_t(c)];
        EXPECT_TRUE(me.failure.isEmpty()) << "client " << c << ": " << me.failure.toStdString();
        // The first save on a connection the restart broke may be lost; the next one works.
        EXPECT_LE(me.mostFailedWhileUp, 1) << "client " << c << " is stuck after a restart";
        for (int r = 0; r <= rounds; ++r)
            EXPECT_GE(savedInRound[size_t(r * kClients + c)], kSavesBetween) << "client " << c << " after restart " << r;
        for (const Attempt& a : me.attempts) {
            const auto it = stored.find(a.total);
            if (a.done) {
                ASSERT_NE(it, stored.end()) << "a save reported done is lost: operation " << a.id;
            }
            if (it != stored.end()) {
                EXPECT_TRUE(a.done || a.unknown)
                    << "operation " << it->second << " was saved, and its client told: " << a.told.toStdString();
                ++known;
            }
        }
    }
    EXPECT_EQ(known, book.size()) << "the book holds operations no client saved";
}

} // namespace zdbtest
