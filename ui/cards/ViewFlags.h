#pragma once

#include <QObject>

namespace vondle {

// The two flags that belong to the window rather than to the model: whether a drag hovers over
// the input card, and whether the password switch is on. Both start false with each window.
class ViewFlags final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewFlags)

public:
    explicit ViewFlags(QObject* parent = nullptr)
        : QObject(parent) {}

    bool dropTargeted() const { return m_dropTargeted; }
    void setDropTargeted(bool value);
    bool passwordEnabled() const { return m_passwordEnabled; }
    void setPasswordEnabled(bool value);

Q_SIGNALS:
    void dropTargetedChanged();
    void passwordEnabledChanged();

private:
    bool m_dropTargeted = false;
    bool m_passwordEnabled = false;
};

} // namespace vondle
