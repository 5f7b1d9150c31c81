#pragma once

#include <QWidget>

class QLabel;

namespace vondle {

class AppModel;
class EngineBadge;

// The work area's heading: the mode's title and subtitle, and the warning badge while the
// compressor is unavailable.
class HeaderRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeaderRow)

public:
    explicit HeaderRow(AppModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    AppModel& m_model;
    QLabel* m_title;
    QLabel* m_subtitle;
    EngineBadge* m_badge;
};

} // namespace vondle
