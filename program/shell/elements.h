#pragma once
// The element classes of each kind, as far as the shell needs them: each loads its record
// through the data-access library and builds its label. Their dialogs, rules and automation
// members come with the windows of their kinds.

#include "data/reference/elementhead.h"
#include "program/shell/node.h"

#include <QString>

#include <cstdint>

// The element-text request that the outside libraries send the main frame: the element id in,
// eight texts and six numbers out. A few kinds put a value of their own in place of a text slot.
struct ELEMENT_TEXT_REQUEST {
    long ID = 0;
    QString S[8];
    std::int32_t N[6] = {};
    // Accounts: the account type and its flag (types 0 and 1, or a non-zero balance kind), in
    // place of the third text.
    short AccountType = 0;
    bool AccountFlag = false;
    // Misc items: the number of the item's analytic, in place of the first text (0: the item's
    // own number).
    long MiscNo = 0;
    // Currencies: the numeric currency code, in place of the third text.
    long CurrencyCode = 0;
    // Series: the incoming and outgoing dates as stored (automation days; 0 when not set), in
    // place of the texts after the sixth.
    double SeriesDates[2] = {};
};

// Fills the request for an element of kind 1 (account, from the cache only), 2 (agent), 3
// (entity) or 4 (misc item, or the agent or entity its analytic refers to); false when the
// element does not exist or the kind is not served.
bool FillElementText(long kind, ELEMENT_TEXT_REQUEST& request);

// An entity's unit: its own for groups and for entities with units of their own, else its group's
// (one level up); 0 for none or another kind. The owner of its further units: itself when they
// are its own, else its group (0 when it has none).
long EntityEffectiveUnitID(CNode* entity);
long EntityUnitsOwner(CNode* entity);

// The reference kind of the misc analytic with this number: 1 agents, 2 entities, 0 otherwise;
// `folder`, when given, takes the group whose elements the analytic offers (0 for none).
long MiscRefKind(long number, long* folder = nullptr);

// A new object of the kind's class, with one reference for the caller.
CNode* CreateElementNode(long kind);

// How many records the element objects have read from the database (for the tests of the
// registry's caching).
long ElementLoadCount();

// Fills an element object from its row in a tree query (type, name, tag, children; for accounts
// the code, chart and the chart's text), unless the object is loaded already; the label follows.
void FillNodeFromRow(CNode* node, const ELEMENT_HEAD& row, const QString& code = QString(), long planId = 0,
                     const QString& planText = QString());
// An account's code and chart (0 for the other kinds).
QString NodeCode(const CNode* node);
long NodePlanId(const CNode* node);
// The account of a code in a chart (0: every chart); 0 when there is none.
long AccountIdByCode(const QString& code, long plan);
// Sets a new account's code and chart, as its creation reported them.
void SetNodeAccount(CNode* node, const QString& code, long planId);

// The texts of an element that only some kinds carry: an agent's code, an entity's catalogue,
// nomenclature and article numbers and bar code; empty for a kind without the field.
enum class ElementText { Code, Cat, Nom, Art, Bar };
QString NodeText(CNode* node, ElementText field);
