#include "engine/expression.h"

#include "engine/engine_state.h"
#include "engine/noise.h"
#include "engine/occlusion.h"
#include "engine/random.h"
#include "rules/decision_rules.h"

#include <cmath>

int takeRedrawLimitHits()
{
    DerivationState& state = defaultDerivationState();
    const int hits = state.redrawLimitHits;
    state.redrawLimitHits = 0;
    return hits;
}

void recordDraw(DerivationState& state, int attributeIndex, float value)
{
    BuildingComponent* const current = state.currentComponent;
    if (state.learningEnabled && current && current->attributes.has(attributeIndex))
        current->attributes[attributeIndex] = value;
}

bool decisionAccepts(DerivationState& state, int attributeIndex)
{
    if (!state.decisionRulesEnabled || !state.decisionRules)
        return true;
    static const AttributeSlots noSlots;
    return evaluateDecision(*state.decisionRules, state.currentComponent ? state.currentComponent->attributes : noSlots,
                            attributeIndex, state.searchLimitHits);
}

// rand(low, high): low + (high - low) * g / 32767; both bounds are evaluated
// again for every redraw, so random bounds are redrawn too.
// randn(mean, sd): mean + sd * a standard normal draw, made from two draws
// of the generator (Box and Muller's transform; the first is taken into
// (0, 1] so that its logarithm is finite), its bounds redrawn alike.
static float randomValue(DerivationState& state, const OperationCall& call)
{
    static const Expression empty = {};
    const Expression& lowParam = call.NumParams > 0 ? call.params[0] : empty;
    const Expression& highParam = call.NumParams > 1 ? call.params[1] : empty;
    return drawAtSite(state, call.attributeIndex, [&] {
        const float low = evaluate(state, lowParam);
        const float high = evaluate(state, highParam);
        const float g = static_cast<float>(state.random.next()) / static_cast<float>(RANDOM_MAX);
        if (!call.normal)
            return low + (high - low) * g;
        const float u = (static_cast<float>(state.random.next()) + 1.0f) / (static_cast<float>(RANDOM_MAX) + 1.0f);
        return low + high * std::sqrt(-2.0f * std::log(u)) * std::cos(6.2831853f * g);
    });
}

// Lot.height ... Lot.index, or null for any other name.
static const float* lotFact(const LotFacts& lot, const char* name)
{
    switch (lotVariableNamed(name)) {
    case LOT_HEIGHT: return &lot.height;
    case LOT_LEVELS: return &lot.levels;
    case LOT_MIN_HEIGHT: return &lot.minHeight;
    case LOT_AREA: return &lot.area;
    case LOT_INDEX: return &lot.index;
    default: return nullptr;
    }
}

// A parameter of the rule being run: the value the call that made the shape
// gave it. 0 where there is none to read (a shape no call made, a damaged
// record).
static float parameterValue(const DerivationState& state, const ExprToken& token)
{
    const BuildingComponent* shape = state.currentComponent;
    if (!shape || !state.callValues || shape->arguments == 0 || !(token.value >= 0.0f))
        return 0.0f;
    const size_t at = shape->arguments + static_cast<size_t>(token.value);
    return at < state.callValues->size() ? (*state.callValues)[at] : 0.0f;
}

static float evaluateOperand(DerivationState& state, const ExprToken& token)
{
    switch (token.kind) {
    case Parameter:
        return parameterValue(state, token);
    case RelativeNumber:
    case Number:
        return token.value;
    case Variable:
        if (token.name[0] == 'L')
            if (const float* fact = lotFact(state.lot, token.name))
                return *fact;
        return scopeValue(state, token.name);
    case Call:
        return token.call && token.call->ID == OP_RAND ? randomValue(state, *token.call) : 0.0f;
    default:
        return 0.0f;
    }
}

// Truth values are 1 and -1; a value is true when it is above 0 (NaN is not).
static float truth(bool holds)
{
    return holds ? 1.0f : -1.0f;
}

static float applyOperator(char op, float left, float right)
{
    const float difference = left - right;
    const bool equal = -0.0001 < difference && difference < 0.0001;
    switch (op) {
    case '+': return left + right;
    case '-': return difference;
    case '*': return left * right;
    case '/': return left / right;
    case '>': return left > right ? 1.0f : -1.0f;
    case '<': return left < right ? 1.0f : -1.0f;
    case '=': return equal ? 1.0f : -1.0f;
    case '!': return equal ? -1.0f : 1.0f;
    case OP_AND: return truth(left > 0.0f && right > 0.0f);
    case OP_OR: return truth(left > 0.0f || right > 0.0f);
    default: return 0.0f;
    }
}

// Functions of the language; angles are degrees, as everywhere in it.
// Outside its domain a function gives what the library gives, as division
// by zero does: log(0) is minus infinity, asin(2) and log(-1) no number.
static float applyFunction(DerivationState& state, int function, const float* arguments)
{
    constexpr float RADIANS_PER_DEGREE = 3.14159265358979f / 180.0f;
    const float a = arguments[0];
    const float b = arguments[1];
    switch (function) {
    case FN_ATAN: return std::atan(a) / RADIANS_PER_DEGREE;
    case FN_ATAN2: return std::atan2(a, b) / RADIANS_PER_DEGREE;
    case FN_ASIN: return std::asin(a) / RADIANS_PER_DEGREE;
    case FN_ACOS: return std::acos(a) / RADIANS_PER_DEGREE;
    case FN_LOG: return std::log(a);
    case FN_EXP: return std::exp(a);
    case FN_NOISE: return gradientNoise(state.noiseSeed, a, b, arguments[2]);
    case FN_OCCLUDED:
        return state.occlusion && state.currentComponent
            ? static_cast<float>(state.occlusion->occluded(*state.currentComponent)) : 0.0f;
    case FN_SQRT: return std::sqrt(a);
    case FN_SIN: return std::sin(a * RADIANS_PER_DEGREE);
    case FN_COS: return std::cos(a * RADIANS_PER_DEGREE);
    case FN_TAN: return std::tan(a * RADIANS_PER_DEGREE);
    case FN_ABS: return std::fabs(a);
    case FN_MIN: return std::fmin(a, b);
    case FN_MAX: return std::fmax(a, b);
    case FN_FLOOR: return std::floor(a);
    case FN_CEIL: return std::ceil(a);
    case FN_POW: return std::pow(a, b);
    default: return 0.0f;
    }
}

float evaluate(DerivationState& state, const Expression& expression)
{
    // The parser's postfix never needs more than MAX_TOKENS values; an
    // operator short of operands (a damaged expression) reads 0.0 for them.
    float stack[MAX_TOKENS];
    int depth = 0;
    const int count = expression.count < MAX_TOKENS ? expression.count : MAX_TOKENS;
    for (int i = 0; i < count; ++i) {
        const ExprToken& token = expression.tokens[i];
        if (token.op == 0) {
            stack[depth++] = evaluateOperand(state, token);
            continue;
        }
        if (token.op == OP_NEGATE || token.op == OP_NOT) {
            const float value = depth > 0 ? stack[--depth] : 0.0f;
            stack[depth++] = token.op == OP_NEGATE ? -value : truth(!(value > 0.0f));
            continue;
        }
        if (token.op == OP_FUNCTION) {
            const bool known = token.function >= 0 && token.function < MATH_FUNCTION_COUNT;
            const int arity = known ? MATH_FUNCTIONS[token.function].arity : 0;
            float arguments[MAX_FUNCTION_ARITY] = {0.0f, 0.0f, 0.0f};
            for (int k = arity - 1; k >= 0; --k)
                arguments[k] = depth > 0 ? stack[--depth] : 0.0f;
            stack[depth++] = applyFunction(state, known ? token.function : -1, arguments);
            continue;
        }
        const float right = depth > 0 ? stack[--depth] : 0.0f;
        const float left = depth > 0 ? stack[--depth] : 0.0f;
        stack[depth++] = applyOperator(token.op, left, right);
    }
    return depth > 0 ? stack[depth - 1] : 0.0f;
}

float evaluate(const Expression& expression)
{
    return evaluate(defaultDerivationState(), expression);
}

float relativeValue(const Expression& expression)
{
    return expression.count > 0 ? expression.tokens[0].value : 0.0f;
}

float sumRelative(DerivationState& state, const Expression* params, int count, int start)
{
    float sum = 0;
    for (int i = start; i < count; ++i)
        if (isRelative(params[i]))
            sum += evaluate(state, params[i]);
    return sum;
}

float sumAbsolute(DerivationState& state, const Expression* params, int count, int start)
{
    float sum = 0;
    for (int i = start; i < count; ++i)
        if (!isRelative(params[i]))
            sum += evaluate(state, params[i]);
    return sum;
}
