#pragma once

#include "panel/formpage.h"

// What the place page gives the checks.
struct SpaceFields {
    std::string name;
    std::string desc;
};

// The "空间" page: the story's places.
class CDiaSpace : public FormPage<StorySpace, SpaceFields> {
    Q_OBJECT

public:
    explicit CDiaSpace(CStoryDiaBar& panel);

    void addSpace();
    void removeSpace();
    void saveSpace();

protected:
    const StorySpace* recordNamed(const std::string& gbkName) const override;
};
