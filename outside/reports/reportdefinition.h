#pragma once
// The stored form of the reports the library's wizards define (wizard 11, cross 16,
// journal-order 17, chess 20). The book keeps each as a report definition: its kind, name and
// memo, the account (for a chess report the chart) in the first number, and the other choices
// in the first text as report parameters (reportparams.h), e.g. "corr=60&grp=1&drafts=1". A
// fixed period is kept there too ("from", "to"); without one the report runs for the period
// it is started with. The wizards write this form and the manager reads it, nothing else.

#include "outside/reports/reportbuilder.h"

#include <QString>

#include <optional>

struct FULL_REPORT_INFO;
struct StdRepDescriptor;

// The definition kind of a report kind (11, 16, 17, 20); 0 for a kind no wizard defines.
short definitionKindOf(ReportKind kind);
// The report kind of a definition kind; none for a kind no wizard defines.
std::optional<ReportKind> definedReportKind(short kind);

// What a wizard chose: the request's kind and parameters, and whether its period is fixed.
struct ReportDefinition {
    ReportRequest request;
    bool fixedPeriod = false;
};

// Writes the choice into the definition's kind, first number and first text; the other fields
// (name, memo, element) are the caller's. False for a kind no wizard defines.
bool writeDefinition(const ReportDefinition& choice, FULL_REPORT_INFO& definition);
// Reads a stored definition back. False, with `error` set, for a kind no wizard defines or
// parameters that do not read (a definition written by something else).
bool readDefinition(const FULL_REPORT_INFO& definition, ReportDefinition& choice, QString& error);

// The request a stored definition makes when it is started for the descriptor's element and
// period: the element only where the kind uses an element of that kind (an agent for the
// wizard report, a folder or template for the journal-order, an account where the definition
// names none); a fixed period replaces the descriptor's.
bool definitionRequest(const FULL_REPORT_INFO& definition, const StdRepDescriptor& descriptor, ReportRequest& request,
                       QString& error);
