#pragma once
// Building the standard reports from the book's report data sets. A request names the kind, the
// period and the few parameters the kind reads; unused members are ignored, and every member has
// a default that gives a sensible report (the whole chart, the book's money, by day).

#include "outside/reports/reportdocument.h"

#include <QString>

struct ReportRequest {
    ReportKind kind = ReportKind::Balance;
    QDate from; // the period's first and last days; PriceList reads `to` as its date
    QDate to;

    long account = 0; // Synth, Turn, SubList, GLedger, BankList, CashBook, Common, Cross,
                      // Wizard: the account (required, except Wizard: 0 every account)
    long chart = 0; // Balance, Chess: the chart, 0 every chart
    long currency = 0; // Balance: a currency for the balance in it; BankList: the
                       // statement's currency; Wizard: amounts in it; 0 the book's money
    long analytic = 2; // SubList: 2 agents, 3 entities, 4 misc items; Cross: 1 agents,
                       // 2 entities
    long element = 0; // SubList: one element (0 each); Journal, DocList: folder or
                      // template (0 every one); PriceList: the price group; Tax: the tax
                      // report; Wizard: an agent; BankList, CashBook: an agent (0 any)
    long corrAccount = 0; // BankList, CashBook, Wizard: a corresponding account, 0 any
    long priceList = 0; // PriceList: the price list, 0 the default one
    long grouping = 0; // Wizard: 0 by corresponding account, 1 by agent, 2 by entity,
                       // 3 by day, 4 by document
    bool byMonth = false; // Turn: by month instead of by day
    bool template_ = false; // Journal, DocList: `element` is a template, not a folder
    bool mergeSubs = false; // Chess: sub-accounts as their top-level account; GLedger:
                            // corresponding sub-accounts as posted; Wizard: merge sub-accounts
    bool quantities = false; // SubList: quantity rows too
    bool drafts = false; // DocList, Wizard: drafts too
    QString procedure; // Balance, Chess: a registered report procedure in place of the
                       // built-in one
};

struct ReportResult {
    bool ok = false;
    QString error; // when not ok: what failed, in the user's words
    bool reported = false; // the failure was already shown to the user (a database error)
    bool refused = false; // the request was refused (no such data, a parameter it cannot take)
    ReportDocument document;
};

// Reads the book through the open data source. Unknown kinds and missing required parameters
// answer an error, never an empty report; so does a request for what the user may not see.
ReportResult buildReport(const ReportRequest& request);
// Whether the user whose rights are in force may see what the request names: its account and
// corresponding account, and the folder of a journal or register. False with `error` set when not.
bool reportRequestAllowed(const ReportRequest& request, QString& error);

// The report's title for a kind, as menus and windows show it ("Оборотно-сальдовая ведомость").
QString reportKindTitle(ReportKind kind);
