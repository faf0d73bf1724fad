#pragma once
// The objects that agents and entities hand to scripts from this area: an agent's bank accounts
// and an entity's fixed-asset card, each kept by its element until a window changes its data.

class CBankAccounts;

// The agent's bank-account collection, made on first use and kept (no reference added).
CBankAccounts* GetAgentBankAccounts(long agentId);
// Drops the agent's kept collection, so that the next use reads the accounts again.
void ReleaseAgentBankAccounts(long agentId);

// Installs the Agent and Entity members and the release at a book's close.
void RegisterElementObjects();
