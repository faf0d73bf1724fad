/*
 * Describes each kind of payroll row as a list macro that applies a caller's X to one entry per
 * column. An entry carries the SQL column, value kind, member, width, NULL rule and save argument,
 * and a computed column adds its SQL expression as a seventh item, so X has to take six or seven.
 * The totals procedures build both the SELECT list and the result's column kinds from the same
 * list, which keeps the two in step. Prefixes such as d., j., t., g. and m. are table aliases that
 * the surrounding query has to define. Save numbers are independent of row order: pj_period is the
 * seventh column but argument 33.
 */
#pragma once
// The records of the payroll, each declared once (see database/record.h): the order of a list is
// the order of the record's rows.

#include "database/record.h"

// A method code: the rows of the code loads and queries, pp_mtdcode_save's arguments. The kind,
// the parent, the two numbers read with it and the read-only short text are not saved there.
// clang-format off
#define ZDB_MTDCODE_RECORD(X)                                                                                          \
    /* column    kind   member    width  NULL rule  save arg */                                                        \
    X(mc_id,     Int,   ID,       0,     Never,     1)                                                                 \
    X(mc_type,   Short, Type,     0,     Never,     0)                                                                 \
    X(mc_name,   Text,  Name,     512,   Never,     2)                                                                 \
    X(mc_code,   Text,  Code,     102,   Never,     3)                                                                 \
    X(mc_tag,    Text,  Tag,      102,   WhenEmpty, 4)                                                                 \
    X(mc_memo,   Text,  Memo,     512,   WhenEmpty, 5)                                                                 \
    X(mc_long3,  Int,   Long3,    0,     WhenEmpty, 6)                                                                 \
    X(mc_sum1,   Money, Sum1,     0,     WhenEmpty, 7)                                                                 \
    X(mc_long4,  Int,   Long4,    0,     WhenEmpty, 8)                                                                 \
    X(mc_text1,  Text,  Text1,    512,   WhenEmpty, 9)                                                                 \
    X(mc_text2,  Text,  Text2,    18,    WhenEmpty, 10)                                                                \
    X(mc_text3,  Text,  Text3,    18,    WhenEmpty, 11)                                                                \
    X(mc_text4,  Text,  Text4,    10,    WhenEmpty, 0)                                                                 \
    X(mc_text5,  Text,  Text5,    512,   WhenEmpty, 14)                                                                \
    X(mc_long5,  Int,   Long5,    0,     WhenEmpty, 12)                                                                \
    X(mc_sum2,   Money, Sum2,     0,     WhenEmpty, 13)                                                                \
    X(mc_long2,  Int,   Long2,    0,     Never,     0)                                                                 \
    X(mc_long1,  Int,   Long1,    0,     Never,     0)                                                                 \
    X(mc_parent, Int,   ParentID, 0,     Never,     0)
// clang-format on

// A payroll journal line: the rows of every journal query, pp_pjournal_update's arguments after its
// return value. The line's own id (argument 1) is 0 for a new line.
// clang-format off
#define ZDB_PJOURNAL_RECORD(X)                                                                                         \
    /* column     kind   member   width  NULL rule  save arg */                                                        \
    X(pj_id,      Int,   ID,      0,     Never,     1)                                                                 \
    X(pj_agent,   Int,   RefA1,   0,     WhenEmpty, 10)                                                                \
    X(pj_agent2,  Int,   RefA2,   0,     WhenEmpty, 11)                                                                \
    X(pj_code,    Int,   RefB1,   0,     WhenEmpty, 2)                                                                 \
    X(pj_sum,     Money, Sum,     0,     Never,     3)                                                                 \
    X(pj_suma,    Money, SumA,    0,     WhenEmpty, 4)                                                                 \
    X(pj_period,  Int,   RefC1,   0,     WhenEmpty, 33)                                                                \
    X(pj_flags,   Int,   LongA,   0,     WhenEmpty, 6)                                                                 \
    X(pj_longb,   Int,   LongB,   0,     WhenEmpty, 7)                                                                 \
    X(pj_longc,   Int,   LongC,   0,     WhenEmpty, 8)                                                                 \
    X(pj_longd,   Int,   LongD,   0,     WhenEmpty, 9)                                                                 \
    X(pj_short,   Short, ShortA,  0,     Never,     12)                                                                \
    X(pj_code2,   Int,   RefB2,   0,     WhenEmpty, 19)                                                                \
    X(pj_doc,     Int,   DocID,   0,     WhenEmpty, 13)                                                                \
    X(pj_longe,   Int,   LongE,   0,     Never,     14)                                                                \
    X(pj_texta,   Text,  TextA,   512,   WhenEmpty, 15)                                                                \
    X(pj_long1,   Int,   Long1,   0,     WhenEmpty, 16)                                                                \
    X(pj_long2,   Int,   Long2,   0,     WhenEmpty, 17)                                                                \
    X(pj_long3,   Int,   Long3,   0,     WhenEmpty, 18)                                                                \
    X(pj_textb,   Text,  TextB,   258,   WhenEmpty, 20)                                                                \
    X(pj_date1,   Date,  Date1,   0,     WhenEmpty, 21)                                                                \
    X(pj_date2,   Date,  Date2,   0,     WhenEmpty, 22)                                                                \
    X(pj_date3,   Date,  Date3,   0,     WhenEmpty, 23)                                                                \
    X(pj_period2, Int,   RefC2,   0,     WhenEmpty, 5)                                                                 \
    X(pj_sumb,    Money, SumB,    0,     WhenEmpty, 24)                                                                \
    X(pj_codea,   Text,  CodeA,   18,    WhenEmpty, 25)                                                                \
    X(pj_codeb,   Text,  CodeB,   18,    WhenEmpty, 26)                                                                \
    X(pj_sum1,    Money, Sum1,    0,     WhenEmpty, 27)                                                                \
    X(pj_sum2,    Money, Sum2,    0,     WhenEmpty, 28)                                                                \
    X(pj_sum3,    Money, Sum3,    0,     WhenEmpty, 29)                                                                \
    X(pj_string1, Text,  String1, 512,   WhenEmpty, 30)                                                                \
    X(pj_string2, Text,  String2, 512,   WhenEmpty, 31)                                                                \
    X(pj_string3, Text,  String3, 512,   WhenEmpty, 32)                                                                \
    X(pj_textc,   Text,  TextC,   512,   WhenEmpty, 34)
// clang-format on

// A payroll document's header: the rows of the document loads, pp_pdocument_update's arguments
// after its return value. The lines' total and the done flag are read, not saved.
// clang-format off
#define ZDB_PDOCUMENT_RECORD(X)                                                                                        \
    /* column      kind   member      width  NULL rule  save arg */                                                    \
    X(d.pd_id,     Int,   ID,         0,     Never,     1)                                                             \
    X(d.pd_date,   Date,  VarA,       0,     Never,     2)                                                             \
    X(d.pd_period, Int,   LongA,      0,     WhenEmpty, 3)                                                             \
    X(d.pd_dep,    Int,   LongB,      0,     WhenEmpty, 4)                                                             \
    X(d.pd_texta,  Text,  TextA,      512,   WhenEmpty, 5)                                                             \
    X(d.pd_textb,  Text,  TextB,      512,   WhenEmpty, 6)                                                             \
    X(d.pd_number, Text,  ShortTextA, 102,   WhenEmpty, 7)                                                             \
    X(d.pd_tag,    Text,  ShortTextB, 102,   WhenEmpty, 10)                                                            \
    X(total,       Money, VarB,       0,     Never,     0,                                                             \
      "(SELECT COALESCE(SUM(j.pj_sum), 0) FROM payroll_journal j WHERE j.pj_doc = d.pd_id)")                           \
    X(d.pd_longc,  Int,   LongC,      0,     WhenEmpty, 8)                                                             \
    X(d.pd_longd,  Int,   LongD,      0,     WhenEmpty, 9)                                                             \
    X(d.pd_longf,  Int,   LongF,      0,     WhenEmpty, 11)                                                            \
    X(d.pd_longe,  Int,   LongE,      0,     WhenEmpty, 12)                                                            \
    X(d.pd_longg,  Int,   LongG,      0,     WhenEmpty, 13)                                                            \
    X(d.pd_done,   Int,   Flag,       0,     Never,     0)                                                             \
    X(d.pd_long1,  Int,   Long1,      0,     WhenEmpty, 14)                                                            \
    X(d.pd_long2,  Int,   Long2,      0,     WhenEmpty, 15)                                                            \
    X(d.pd_long3,  Int,   Long3,      0,     WhenEmpty, 16)                                                            \
    X(d.pd_sum1,   Money, Sum1,       0,     WhenEmpty, 17)                                                            \
    X(d.pd_sum2,   Money, Sum2,       0,     WhenEmpty, 18)                                                            \
    X(d.pd_sum3,   Money, Sum3,       0,     WhenEmpty, 19)
// clang-format on

// A payroll template: the rows of the template tree and load, pp_ptempl_save's arguments. The
// kind, the group and LongA are not saved there.
// clang-format off
#define ZDB_PTEMPLATE_RECORD(X)                                                                                        \
    /* column    kind   member    width  NULL rule  save arg */                                                        \
    X(pt_id,     Int,   ID,       0,     Never,     1)                                                                 \
    X(pt_type,   Short, Type,     0,     Never,     0)                                                                 \
    X(pt_name,   Text,  Name,     512,   Never,     2)                                                                 \
    X(pt_tag,    Text,  Tag,      102,   WhenEmpty, 3)                                                                 \
    X(pt_memo,   Text,  Memo,     512,   WhenEmpty, 4)                                                                 \
    X(pt_texta,  Text,  TextA,    512,   WhenEmpty, 8)                                                                 \
    X(pt_short,  Short, ShortA,   0,     WhenEmpty, 5)                                                                 \
    X(pt_datea,  Date,  DateA,    0,     WhenEmpty, 6)                                                                 \
    X(pt_dateb,  Date,  DateB,    0,     WhenEmpty, 7)                                                                 \
    X(pt_longa,  Int,   LongA,    0,     Never,     0)                                                                 \
    X(pt_parent, Int,   ParentID, 0,     Never,     0)                                                                 \
    X(pt_longb,  Int,   LongB,    0,     WhenEmpty, 9)
// clang-format on

// The rows of the report data sets. They are read only, so no column is a save argument; an
// expression in a column's place is the figure the report gives there.

// A document of the document-list report: the header, the total of its lines and its flags.
// clang-format off
#define ZDB_PREP_DOCLIST_RECORD(X)                                                                                     \
    /* column      kind   member      width  NULL rule  save arg */                                                    \
    X(d.pd_id,     Int,   ID,         0,     Never,     0)                                                             \
    X(d.pd_date,   Date,  VarA,       0,     Never,     0)                                                             \
    X(d.pd_period, Int,   LongA,      0,     Never,     0)                                                             \
    X(d.pd_dep,    Int,   LongB,      0,     Never,     0)                                                             \
    X(d.pd_texta,  Text,  TextA,      512,   Never,     0)                                                             \
    X(d.pd_textb,  Text,  TextB,      512,   Never,     0)                                                             \
    X(d.pd_number, Text,  ShortTextA, 102,   Never,     0)                                                             \
    X(total,       Money, VarB,       0,     Never,     0,                                                             \
      "(SELECT COALESCE(SUM(j.pj_sum), 0) FROM payroll_journal j WHERE j.pj_doc = d.pd_id)")                           \
    X(d.pd_longe,  Int,   LongE,      0,     Never,     0)                                                             \
    X(d.pd_longc,  Int,   LongC,      0,     Never,     0)                                                             \
    X(d.pd_tag,    Text,  ShortTextB, 102,   Never,     0)                                                             \
    X(d.pd_done,   Int,   Flag,       0,     Never,     0)                                                             \
    X(d.pd_long1,  Int,   Long1,      0,     Never,     0)                                                             \
    X(d.pd_long2,  Int,   Long2,      0,     Never,     0)                                                             \
    X(d.pd_long3,  Int,   Long3,      0,     Never,     0)                                                             \
    X(d.pd_sum1,   Money, Sum1,       0,     Never,     0)                                                             \
    X(d.pd_sum2,   Money, Sum2,       0,     Never,     0)                                                             \
    X(d.pd_sum3,   Money, Sum3,       0,     Never,     0)
// clang-format on

// A journal line of the line-list report.
// clang-format off
#define ZDB_PREP_SUBLIST_RECORD(X)                                                                                     \
    /* column       kind   member  width  NULL rule  save arg */                                                       \
    X(j.pj_short,   Short, ShortA, 0,     Never,     0)                                                                \
    X(j.pj_id,      Int,   ID,     0,     Never,     0)                                                                \
    X(j.pj_agent,   Int,   RefA1,  0,     Never,     0)                                                                \
    X(j.pj_agent2,  Int,   RefA2,  0,     Never,     0)                                                                \
    X(j.pj_code,    Int,   RefB1,  0,     Never,     0)                                                                \
    X(j.pj_code2,   Int,   RefB2,  0,     Never,     0)                                                                \
    X(j.pj_sum,     Money, Sum,    0,     Never,     0)                                                                \
    X(j.pj_suma,    Money, SumA,   0,     Never,     0)                                                                \
    X(j.pj_doc,     Int,   DocID,  0,     Never,     0)                                                                \
    X(j.pj_period2, Int,   RefC2,  0,     Never,     0)                                                                \
    X(j.pj_flags,   Int,   LongA,  0,     Never,     0)                                                                \
    X(j.pj_longb,   Int,   LongB,  0,     Never,     0)                                                                \
    X(j.pj_codea,   Text,  CodeA,  18,    Never,     0)                                                                \
    X(j.pj_codeb,   Text,  CodeB,  18,    Never,     0)
// clang-format on

// A method code in one month of the year statement (selected from the month's totals `t`).
// clang-format off
#define ZDB_PREP_YEARBILL_RECORD(X)                                                                                    \
    /* column    kind   member    width  NULL rule  save arg */                                                        \
    X(t.month,   Int,   Long1,    0,     Never,     0)                                                                 \
    X(t.code,    Int,   Long2,    0,     Never,     0)                                                                 \
    X(t.period,  Int,   PeriodID, 0,     Never,     0)                                                                 \
    X(t.amount,  Money, Value1,   0,     Never,     0)                                                                 \
    X(t.lines,   Int,   Long3,    0,     Never,     0)                                                                 \
    X(t.kind,    Short, Short1,   0,     Never,     0)                                                                 \
    X(t.lastdoc, Int,   Long4,    0,     Never,     0)                                                                 \
    X(running,   Money, Value2,   0,     Never,     0, "SUM(t.amount) OVER (PARTITION BY t.code ORDER BY t.month)")    \
    X(t.docs,    Int,   Long5,    0,     Never,     0)
// clang-format on

// A group of journal lines of the report wizard (selected from the groups `g`).
// clang-format off
#define ZDB_PREP_WIZARD_RECORD(X)                                                                                      \
    /* column      kind   member   width  NULL rule  save arg */                                                       \
    X(g.period,    Int,   Long1,   0,     Never,     0)                                                                \
    X(g.worker,    Int,   Long2,   0,     Never,     0)                                                                \
    X(g.code,      Int,   Long3,   0,     Never,     0)                                                                \
    X(m.mc_type,   Int,   Long4,   0,     Never,     0)                                                                \
    X(m.mc_parent, Int,   Long5,   0,     Never,     0)                                                                \
    X(g.lines,     Int,   Long6,   0,     Never,     0)                                                                \
    X(a.ag_name,   Text,  String1, 512,   Never,     0)                                                                \
    X(m.mc_name,   Text,  String2, 512,   Never,     0)                                                                \
    X(p.pp_month,  Int,   Long15,  0,     Never,     0)                                                                \
    X(p.pp_year,   Int,   Long16,  0,     Never,     0)                                                                \
    X(g.amount,    Money, Sum1,    0,     Never,     0)                                                                \
    X(g.docs,      Int,   Long7,   0,     Never,     0)                                                                \
    X(g.workers,   Int,   Long8,   0,     Never,     0)                                                                \
    X(sign,        Int,   Long17,  0,     Never,     0, "CASE m.mc_type WHEN 101 THEN 1 WHEN 102 THEN -1 END")
// clang-format on

// A method code's totals (selected from the codes `m` and their totals `t`): of the month for
// a unit, of a department's period and of a worker's period.
// clang-format off
#define ZDB_PREP_TOTAL_RECORD(X)                                                                                       \
    /* column    kind   member    width  NULL rule  save arg */                                                        \
    X(t.workers, Int,   RepLong1, 0,     Never,     0)                                                                 \
    X(m.mc_id,   Int,   ID,       0,     Never,     0)                                                                 \
    X(m.mc_type, Short, Type,     0,     Never,     0)                                                                 \
    X(long3,     Int,   Long3,    0,     Never,     0, "COALESCE(m.mc_long3, 0)")                                      \
    X(m.mc_code, Text,  Code,     102,   Never,     0)                                                                 \
    X(m.mc_name, Text,  Name,     512,   Never,     0)                                                                 \
    X(t.amount,  Money, RepSum,   0,     Never,     0)                                                                 \
    X(t.lines,   Int,   RepLong5, 0,     Never,     0)
#define ZDB_PREP_TOTALDEP_RECORD(X)                                                                                    \
    /* column    kind   member    width  NULL rule  save arg */                                                        \
    X(t.workers, Int,   RepLong1, 0,     Never,     0)                                                                 \
    X(m.mc_id,   Int,   ID,       0,     Never,     0)                                                                 \
    X(m.mc_type, Short, Type,     0,     Never,     0)                                                                 \
    X(long3,     Int,   Long3,    0,     Never,     0, "COALESCE(m.mc_long3, 0)")                                      \
    X(t.amount,  Money, RepSum,   0,     Never,     0)                                                                 \
    X(t.period,  Int,   RepLong2, 0,     Never,     0)                                                                 \
    X(t.docs,    Int,   RepLong3, 0,     Never,     0)                                                                 \
    X(t.lastdoc, Int,   RepLong4, 0,     Never,     0)                                                                 \
    X(t.lines,   Int,   RepLong5, 0,     Never,     0)
// No worker count is selected, since pp_rep_totalag keeps the lines of a single worker and the
// count could only be 1. The period is fixed by the same condition, so a code gives at most one
// row, and a code without counted lines gives none. The amount is the plain sum of pj_sum whatever
// the kind: lines of 100.00 and 50.00 under a deduction code give 150.00, not -150.00. A reader
// who wants a net figure has to apply the sign from Type, whereas pp_rep_debts negates deductions
// in its own query.
#define ZDB_PREP_TOTALAG_RECORD(X)                                                                                     \
    /* column    kind   member    width  NULL rule  save arg */                                                        \
    X(m.mc_id,   Int,   ID,       0,     Never,     0)                                                                 \
    X(m.mc_type, Short, Type,     0,     Never,     0)                                                                 \
    X(long3,     Int,   Long3,    0,     Never,     0, "COALESCE(m.mc_long3, 0)")                                      \
    X(m.mc_code, Text,  Code,     102,   Never,     0)                                                                 \
    X(m.mc_name, Text,  Name,     512,   Never,     0)                                                                 \
    X(t.amount,  Money, RepSum,   0,     Never,     0)                                                                 \
    X(t.period,  Int,   RepLong2, 0,     Never,     0)                                                                 \
    X(t.docs,    Int,   RepLong3, 0,     Never,     0)                                                                 \
    X(t.lastdoc, Int,   RepLong4, 0,     Never,     0)                                                                 \
    X(t.lines,   Int,   RepLong5, 0,     Never,     0)
// clang-format on

// A ledger account's turnover on one side (selected from the turnovers `g`).
// clang-format off
#define ZDB_PREP_GLEDGER_RECORD(X)                                                                                     \
    /* column    kind   member  width  NULL rule  save arg */                                                          \
    X(g.side,    Int,   Long1,  0,     Never,     0)                                                                   \
    X(g.account, Text,  Text1,  18,    Never,     0)                                                                   \
    X(g.amount,  Money, Sum,    0,     Never,     0)                                                                   \
    X(g.lines,   Int,   Long2,  0,     Never,     0)                                                                   \
    X(g.workers, Int,   Long3,  0,     Never,     0)                                                                   \
    X(g.codes,   Int,   Long4,  0,     Never,     0)
// clang-format on

// A method code's share of what the payroll owes (selected from the codes `m` and balances `t`).
// clang-format off
#define ZDB_PREP_DEBTS_RECORD(X)                                                                                       \
    /* column     kind   member    width  NULL rule  save arg */                                                       \
    X(t.code,     Int,   RepLong1, 0,     Never,     0)                                                                \
    X(t.balance,  Money, RepSum,   0,     Never,     0)                                                                \
    X(m.mc_type,  Short, Type,     0,     Never,     0)                                                                \
    X(m.mc_long3, Int,   Long3,    0,     Never,     0)                                                                \
    X(m.mc_long5, Int,   Long5,    0,     Never,     0)
// clang-format on
