#pragma once
// Puts the property sheets of accounts, agents, entities and misc items in the shell's map of
// element sheets (the tree's Properties and the elements' ShowProps open them through it).

void RegisterElementSheets();
