#pragma once

#include <QString>

#include <vector>

#include "panel/core/textdiff.h"

// A character difference as HTML for a read-only text view: removed passages struck through on
// red, added ones on green, line breaks kept.
class DiffHtml {
public:
    static QString render(const std::vector<TextDiff::Segment>& segments);
};
