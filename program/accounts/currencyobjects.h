#pragma once
// Gives the shell the work area's currency, rate-kind and bank members, the texts of currencies
// (frame message WM_ZEM_ELEMTEXT), banks by GUID, the caches emptied when a book closes and the rate lists'
// choice written at exit.

void RegisterCurrencyObjects();
