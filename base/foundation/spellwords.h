#pragma once
// Word tables of the Russian and Ukrainian number speller (kept apart from the spelling rules so
// that a test can check every word of them).

namespace spellwords {

constexpr int kGroupCount = 5; // units, thousands, millions, milliards, trillions

struct LanguageWords {
    const char16_t* hundreds[9]; // 100 .. 900
    const char16_t* tens[8]; // 20 .. 90
    const char16_t* units[19]; // 1 .. 19
    const char16_t* feminineUnits[2]; // one and two of feminine nouns (and of thousands)
    const char16_t* groups[kGroupCount - 1][3]; // thousands .. trillions: one, few, many
    const char16_t* zero;
    const char16_t* minus;
};

const LanguageWords& russian();
const LanguageWords& ukrainian();

} // namespace spellwords
