// Expressions with their values worked out by hand, for the processor's
// evaluator and the graphics card's translation alike. Scope.sx is 20 (the
// start lot's width) wherever it is read.
#pragma once

struct ExpressionCase {
    const char* text;
    float value;
};

inline const ExpressionCase EXPRESSION_CASES[] = {
    // Unary minus binds tighter than any binary operator.
    {"-2", -2.0f},
    {"-Scope.sx", -20.0f},
    {"2 - -3", 5.0f},
    {"-(1 + 2) * 2", -6.0f},
    {"-2 * -Scope.sx", 40.0f},
    // "not": 1 where its operand is not above 0, else -1.
    {"!1", -1.0f},
    {"!-1", 1.0f},
    {"!0", 1.0f},
    {"!(2 > 1)", -1.0f},
    {"!Scope.sx", -1.0f},
    // "and" and "or" of truth values: above 0 is true.
    {"1 && 1", 1.0f},
    {"1 && (-1)", -1.0f},
    {"-1 && 1", -1.0f},
    {"0 && 1", -1.0f},
    {"1 || -1", 1.0f},
    {"-1 || 0", -1.0f},
    {"0 || 0", -1.0f},
    {"1 || 1 && 0", 1.0f},  // "&&" binds tighter than "||"
    {"Scope.sx > 10 && Scope.sx < 30", 1.0f},
    {"Scope.sx < 10 || Scope.sx = 20", 1.0f},
    {"Scope.sx > 10 && (!(Scope.sx = 20))", -1.0f},
    // Before "-" or "!" the "&&" stays ignored, as it always was: 3 - 2 and 3 ! 2.
    {"3 && -2", 1.0f},
    {"3 && !2", 1.0f},
    {"-1 || !0", 1.0f},
    // Functions; angles in degrees.
    {"sqrt(16)", 4.0f},
    {"sqrt(2)", 1.4142136f},
    {"sin(30)", 0.5f},
    {"sin(-90)", -1.0f},
    {"cos(60)", 0.5f},
    {"cos(180)", -1.0f},
    {"tan(45)", 1.0f},
    {"abs(-2.5)", 2.5f},
    {"abs(3)", 3.0f},
    {"min(3, -1)", -1.0f},
    {"max(3, -1)", 3.0f},
    {"floor(2.7)", 2.0f},
    {"floor(-1.5)", -2.0f},
    {"ceil(1.2)", 2.0f},
    {"ceil(-1.2)", -1.0f},
    {"pow(2, 10)", 1024.0f},
    {"pow(9, 0.5)", 3.0f},
    {"pow(2, -1)", 0.5f},
    {"pow(-2, 3)", -8.0f},
    {"pow(-2, 2)", 4.0f},
    // A gable's height on a 10 deep house at 30 degrees: 5 tan 30.
    {"Scope.sx / 4 * tan(30)", 2.8867513f},
    {"min(Scope.sx, 4) + max(-1, floor(Scope.sx / 3))", 10.0f},
    // Inverse turns in degrees, logarithm and exponential.
    {"atan(1)", 45.0f},
    {"atan(-Scope.sx / 20)", -45.0f},
    {"atan2(1, -1)", 135.0f},
    {"atan2(-2, 0)", -90.0f},
    {"asin(0.5)", 30.0f},
    {"acos(0.5)", 60.0f},
    {"acos(-1)", 180.0f},
    {"log(exp(2))", 2.0f},
    {"exp(1)", 2.7182818f},
    {"log(1)", 0.0f},
    // Outside their domains they give what division by zero gives: minus
    // infinity, or no number, which no comparison holds for.
    {"log(0) < -1000000", 1.0f},
    {"exp(1000) > 1000000", 1.0f},
    {"(log(-1) < 0) + (log(-1) > 0)", -2.0f},
    {"(asin(2) < 0) + (asin(2) > 0) + (acos(-1.5) < 0) + (acos(-1.5) > 0)", -4.0f},
    // noise is 0 on the lattice, however many coordinates are written.
    {"noise(3, -4, 5)", 0.0f},
    {"noise(-7)", 0.0f},
    {"noise(2, Scope.sx)", 0.0f},
};

// Equal within a ten-thousandth of the larger of 1 and the value's size.
inline bool closeTo(float actual, float expected)
{
    const float scale = expected < 0 ? (expected < -1 ? -expected : 1.0f) : (expected > 1 ? expected : 1.0f);
    const float difference = actual - expected;
    return difference <= 1e-4f * scale && -difference <= 1e-4f * scale;
}
