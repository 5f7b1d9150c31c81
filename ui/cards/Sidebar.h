#pragma once

#include "ui/controls/Card.h"

#include <QList>

namespace vondle {

class AppModel;
class ModeButton;

// The left column: the mascot and the program's name, the three mode buttons, and two lines
// that reassure the user about their files.
class Sidebar final : public Card {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Sidebar)

public:
    explicit Sidebar(AppModel& model, QWidget* parent = nullptr);

    const QList<ModeButton*>& modeButtons() const { return m_buttons; }

private:
    QWidget* makeBrand();
    QWidget* makeNavigation();
    QWidget* makeFooter();
    void refresh();

    AppModel& m_model;
    QList<ModeButton*> m_buttons;
};

} // namespace vondle
