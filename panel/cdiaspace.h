#pragma once

#include "panel/editorpage.h"

class QLineEdit;
class QPlainTextEdit;

// The "空间" page: the story's places.
class CDiaSpace : public EditorPage {
    Q_OBJECT

public:
    explicit CDiaSpace(CStoryDiaBar& panel);

    void addSpace();
    void removeSpace();
    void saveSpace();

protected:
    void loadSelected() override;

private:
    QLineEdit* m_pName;
    QPlainTextEdit* m_pDesc;
};
