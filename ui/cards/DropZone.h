#pragma once

#include "ui/theme/DropZoneStyle.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace vondle {

class AppModel;
class MascotView;
class StyledButton;
class ViewFlags;

// The empty input card's invitation: the mascot, a heading that changes while a drag hovers,
// a hint for the mode and the button that opens the file chooser, inside a dashed frame.
class DropZone final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropZone)

public:
    DropZone(AppModel& model, ViewFlags& flags, const DropZoneStyle& style = {},
             QWidget* parent = nullptr);

    void setCompact(bool compact);
    StyledButton* chooseButton() const { return m_choose; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& m_model;
    ViewFlags& m_flags;
    DropZoneStyle m_style;
    bool m_compact = false;
    QVBoxLayout* m_layout;
    MascotView* m_mascot;
    QLabel* m_heading;
    QLabel* m_hint;
    StyledButton* m_choose;
};

} // namespace vondle
