#include "ui/lists/PreviewListView.h"

#include "ui/theme/IconLibrary.h"
#include "ui/theme/Theme.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace vondle {

namespace {

constexpr int dragIconSize = 32;

} // namespace

PreviewListView::PreviewListView(QWidget* parent)
    : QListView(parent) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

void PreviewListView::startDrag(Qt::DropActions /*supportedActions*/) {
    if (m_waiting)
        return;
    m_waiting = true;
    viewport()->setCursor(Qt::BusyCursor);
    Q_EMIT dragWanted();
}

void PreviewListView::mouseMoveEvent(QMouseEvent* event) {
    // The pointer moving on while the files are made must not choose other rows.
    if (m_waiting) {
        event->accept();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void PreviewListView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_waiting) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    stopWaiting();
    Q_EMIT dragFinished(false);
}

void PreviewListView::carry(const QStringList& files) {
    if (!m_waiting)
        return;
    stopWaiting();
    if (files.isEmpty())
        return;
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        Q_EMIT dragFinished(false);
        return;
    }
    QList<QUrl> urls;
    urls.reserve(files.size());
    for (const QString& file : files)
        urls << QUrl::fromLocalFile(file);
    auto* carried = new QMimeData;
    carried->setUrls(urls);
    auto* drag = new QDrag(this);
    drag->setMimeData(carried);
    drag->setPixmap(IconLibrary::pixmap(QStringLiteral("doc"), Theme::color.accent, dragIconSize,
                                        devicePixelRatioF()));
    // A copy only: the private copies are not the user's to move, and a drop on this window
    // itself is taken by nobody.
    const Qt::DropAction done = drag->exec(Qt::CopyAction, Qt::CopyAction);
    Q_EMIT dragFinished(done == Qt::CopyAction);
}

void PreviewListView::stopWaiting() {
    m_waiting = false;
    viewport()->unsetCursor();
}

} // namespace vondle
