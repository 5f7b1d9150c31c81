#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace vondle {

class AppModel;
class BottomActionBar;
class HeaderRow;
class HistoryView;
class ShadowCanvas;
class Sidebar;
class ViewFlags;
class Workbench;

// The window's root: the sidebar beside the work column, which scrolls its header and the
// mode's content above the action bar. Below 780 of height the layout turns compact.
class ContentView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentView)
    Q_PROPERTY(bool compact READ isCompact NOTIFY compactChanged)

public:
    explicit ContentView(AppModel& model, QWidget* parent = nullptr);

    bool isCompact() const { return m_compact; }
    ViewFlags& flags() const { return *m_flags; }

Q_SIGNALS:
    void compactChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeWorkColumn();
    void setCompact(bool compact);
    void refreshMode();

    AppModel& m_model;
    ViewFlags* m_flags;
    bool m_compact = false;
    Sidebar* m_sidebar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_workLayout = nullptr;
    HeaderRow* m_header = nullptr;
    Workbench* m_workbench = nullptr;
    HistoryView* m_history = nullptr;
    ShadowCanvas* m_actionHolder = nullptr;
    BottomActionBar* m_actionBar = nullptr;
};

} // namespace vondle
