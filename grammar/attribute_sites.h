// Attribute sites: every random choice a grammar writes is a site, numbered
// as the parser reads it, across every grammar read since start-up. A
// component keeps what was drawn at site I in its learning slot I, so the
// learner sees one column per site.
#pragma once

constexpr int ATTRIBUTE_SLOTS = 20;             // learning slots per component
constexpr float MISSING_ATTRIBUTE = -10000.0f;  // a slot whose site was never drawn

extern int attributeCount;  // attribute sites numbered since start-up
