#pragma once

#include <QWidget>

class QLabel;

namespace vondle {

class ToggleSwitch;

// A switch with an icon and a title that reveals its content while on. When the format does
// not support the option, the switch is disabled and a line says so.
class OptionToggle final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionToggle)

public:
    OptionToggle(const QString& title, const QString& iconName, QWidget* content,
                 QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const;
    void setSupported(bool supported);
    bool isSupported() const { return m_supported; }
    ToggleSwitch* toggle() const { return m_switch; }

Q_SIGNALS:
    // The user turned the switch; not sent for setOn.
    void switched(bool on);

private:
    void refresh();

    ToggleSwitch* m_switch;
    QLabel* m_unsupported;
    QWidget* m_content;
    bool m_supported = true;
};

} // namespace vondle
