#pragma once
// Numbers and money amounts in words, for the documents and reports that scripts fill in.
//
// Russian and Ukrainian words are joined with one trailing space each; English words with single
// spaces. Money goes through its exact count of ten-thousandths, never through a double.

#include "platform/core/currency.h"

#include <QString>

// Language of extSpellNumber and extSpellMoney.
enum SpellLanguage { slRussian = 0, slUkrainian = 1 };

// Spells a whole number given as decimal digits (at most 15 significant digits: up to the
// trillions) in Russian (language 0) or Ukrainian (any other language). `feminine` chooses the
// feminine forms of one and two in the units. `form` receives the form of the counted noun:
// 1 the form for one, 2 the form for few, 0 the form for many. Text that is not all digits, or
// longer than the trillions, gives an empty text and form 0.
QString extSpellNumber(const QString& digits, int feminine, int language, int& form);

// The amount in words with the currency's names from its description (gender, three forms of
// the currency's name, gender and three forms of the fraction unit's name, separated by tabs),
// first letter capitalised. `fractionInDigits` 1 writes the fraction as two digits.
QString extSpellMoney(const COleCurrency& amount, const QString& description, int language, int fractionInDigits);

// The integer part in English words, and with `withCents` the cents as "and NN/100" or "only".
QString extSpellNumberEn(const COleCurrency& amount, bool withCents);

// extSpellNumberEn with cents followed by the currency's name (field 2 of the description for
// one or less, field 3 for more), first letter capitalised.
QString extSpellMoneyEn(const COleCurrency& amount, const QString& description, int unused = 0);
