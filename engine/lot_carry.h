// Whether the lots of a city can depend on one another. Lots made in order
// share the grammar variables and the scope stack, so a lot may read what
// the lots before it left there: a counter it increments, a scope an earlier
// lot saved. A grammar that cannot do so makes every lot the same whether the
// lots are made in order, in parts or apart; one that can makes them only in
// order.
#pragma once

#include "grammar/model.h"

#include <string>

struct LotCarry {
    enum Kind {
        NOTHING,      // every lot is what it is alone
        VARIABLE,     // a lot may read `variable` before it assigns it, and the grammar assigns it
        SCOPE_STACK,  // a lot may restore a scope that an earlier lot saved
        SCOPES_LEFT   // a lot may leave scopes saved: a later lot's "[" meets the stack's limit sooner
    };
    Kind kind = NOTHING;
    std::string variable;  // valid for VARIABLE
    SourcePos at{};        // VARIABLE: the expression that reads it; SCOPE_STACK: the "]"; SCOPES_LEFT: the "["

    explicit operator bool() const { return kind != NOTHING; }
    // "a lot may read 'n' before it assigns it", "a lot may restore a scope
    // that an earlier lot saved"; empty for NOTHING.
    std::string reason() const;
};

// Decided from the grammar's text alone, erring towards "carries": what an
// action makes is what madeSymbols (grammar/made_symbols.h) says. A
// variable counts as assigned where every way of deriving a lot has passed
// an Assign to it; the nine Scope.* variables never carry, as every rewrite
// sets them anew. The scope stack carries when a "]" may reach below the
// scopes its own list saved (as when "[" is in one rule and "]" in another),
// when a list may leave a scope saved and any list has a "]", and when a
// list may leave a scope saved at all: nothing restores it, but the room
// left below the stack's limit then depends on the lots made before.
LotCarry lotCarry(const Grammar& grammar);
