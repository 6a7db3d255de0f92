#pragma once

// What a click on the composite view selects; the values are those carried by
// UM_COMPOSITE_SELECT's wParam.
enum class SelectKind {
    Event = 0,
    Person = 1,
    Organisation = 2,
};
