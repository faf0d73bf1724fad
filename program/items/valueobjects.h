#pragma once
// What price kinds, price lists, parameters and facts give the shell: the work area's members
// PriceLists, PriceKinds, PriceList, PriceKind, DefPriceList, Params and Facts, and the caches
// emptied when a book closes. Called once by RegisterItemObjects.

void RegisterPriceObjects();
