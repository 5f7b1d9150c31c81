// A file manager's folder window, as far as a drag out of vondle needs one under Xvfb: a window
// titled "drop-target" that takes dropped files by copying them into the folder named on its
// command line, as a file manager does after a drop. It tells the test what happens on its
// standard output, a line each: "enter" when a drag carrying files comes over it, "dropped N"
// once the N dropped items are copied, or "failed" with the reason.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

void say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class DropTarget final : public QWidget {
public:
    explicit DropTarget(std::filesystem::path folder)
        : m_folder(std::move(folder)) {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("drop-target"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!event->mimeData()->hasUrls())
            return;
        event->setDropAction(Qt::CopyAction);
        event->accept();
        say("enter");
    }

    void dragMoveEvent(QDragMoveEvent* event) override {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }

    void dropEvent(QDropEvent* event) override {
        int copied = 0;
        for (const QUrl& url : event->mimeData()->urls()) {
            const std::filesystem::path from(url.toLocalFile().toStdString());
            std::error_code error;
            std::filesystem::copy(from, m_folder / from.filename(),
                                  std::filesystem::copy_options::recursive, error);
            if (error) {
                say("failed " + QByteArray::fromStdString(error.message()));
                return;
            }
            ++copied;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        say("dropped " + QByteArray::number(copied));
    }

private:
    std::filesystem::path m_folder;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 6) {
        say("failed usage: drop_target FOLDER X Y WIDTH HEIGHT");
        return 2;
    }
    DropTarget target(argv[1]);
    target.setGeometry(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt(),
                       QByteArray(argv[4]).toInt(), QByteArray(argv[5]).toInt());
    target.show();
    return app.exec();
}
