#pragma once

#include "panel/gbkfieldguard.h"

// How a field of an editor page looks and where it sits: the page's table declares one for each
// field, and EditorPage::addField makes it.
struct FieldSpec {
    enum class Kind {
        Line, // one line of GBK text within byteLimit
        Lines, // a description: lines of GBK text within byteLimit
        Date,
        Members, // the list of an organisation's members or an event's participants
    };
    Kind kind;
    const char* name; // object name
    // The caption beside it, which names it for screen readers and is its buddy; nullptr for a
    // field that shares the caption of the one before it.
    const char* caption;
    int row;
    int column = 1;
    int columnSpan = 1;
    // When the caption does not say which of two fields this is ("生存期起").
    const char* accessibleName = nullptr;
    // The caption stands in the field's own cell, before it, instead of in the first column.
    bool captionInCell = false;
    // A unit after the field ("万元").
    const char* unit = nullptr;
    int byteLimit = GbkFieldGuard::kFieldBytes;
};
