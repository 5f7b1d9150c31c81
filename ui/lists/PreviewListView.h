#pragma once

#include <QListView>

namespace vondle {

// The preview sheet's list of an archive's entries, from which chosen rows can be dragged out
// onto a file manager or the desktop. The files a drag carries do not exist when it starts: the
// list asks for them, holds the pointer still while they are made (the selection does not follow
// it), and carries them once they are offered, if the button is still down by then.
class PreviewListView final : public QListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewListView)

public:
    explicit PreviewListView(QWidget* parent = nullptr);

    bool isWaitingForDrag() const { return m_waiting; }
    // Carries `files` in a drag, if one still waits for them; tells whether they were dropped.
    // Without files, or with the button let go, the waiting just ends.
    void carry(const QStringList& files);

Q_SIGNALS:
    // The user dragged the chosen rows past the start distance.
    void dragWanted();
    // The drag that was waited for is over: `dropped` when a target took the files; false when
    // it was cancelled or the button went up before the files were ready.
    void dragFinished(bool dropped);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void stopWaiting();

    bool m_waiting = false;
};

} // namespace vondle
