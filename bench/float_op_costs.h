// What float operations cost on this CPU, with normal and with subnormal
// numbers, on vectors of the widest instruction set the engine uses here: the
// table that explains the engine benchmark's quiet and tiny figures.
#pragma once

#include <vector>

struct FloatOpCost {
    const char* name; // a JSON key
    double ns;        // per vector operation
};

// The width in bits of the vectors measured.
int floatOpBits();
std::vector<FloatOpCost> measureFloatOpCosts();
