#pragma once

#include <QListView>

namespace vondle {

// The input card's list of chosen items, usable from the keyboard as a file manager's list is:
// arrows move, Shift and Ctrl extend the selection, Delete or Backspace removes the selected
// items. It is clipped to its rounded box, so rows scrolled to its edge keep out of the corners.
class InputListView final : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputListView)

public:
    InputListView(qreal radius, QWidget* parent = nullptr);

    // The paths of the selected rows, in list order.
    QStringList selectedPaths() const;

Q_SIGNALS:
    void removeRequested(const QStringList& paths);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void removeSelected();

    qreal m_radius;
};

} // namespace vondle
