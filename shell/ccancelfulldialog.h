#pragma once

#include <QDialog>

class QToolButton;

// The small "返回" window that stays on top during full screen; its button leaves full screen.
class CCancelFullDialog : public QDialog {
    Q_OBJECT

public:
    explicit CCancelFullDialog(QWidget* parent = nullptr);

    QToolButton* returnButton() const { return m_pButton; }

    // Escape would only hide this window and leave the user in full screen without a way back;
    // it leaves full screen instead.
    void reject() override;

signals:
    void returnRequested();

private:
    QToolButton* m_pButton;
};
