#include "common/TestSupport.h"
#include "integration/shell/AppDelegate.h"
#include "integration/shell/VarnholtApp.h"
#include "model/AppModel.h"
#include "records/ByteCount.h"
#include "ui/controls/BalancedWrap.h"
#include "ui/dialogs/AlertLook.h"
#include "ui/dialogs/ArchivePreviewSheet.h"
#include "ui/dialogs/PasswordDialog.h"
#include "ui/window/MainWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <memory>

using namespace vondle;

namespace {

QApplication& application() {
    return *static_cast<QApplication*>(QApplication::instance());
}

// The dialog or menu on top, modal or popup.
QWidget* topmost() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::activeModalWidget();
}

// Runs `open`, which brings up a dialog or menu of type T (and may wait in it, as a modal
// dialog does), hands the dialog to `drive` once it is up, and then closes whatever is still
// open so that `open` returns. False when no such dialog came up.
template <class T>
bool whileOpen(const std::function<void()>& open, const std::function<void(T*)>& drive) {
    bool driven = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QPointer<T> shown = qobject_cast<T*>(topmost());
        if (!shown)
            return;
        poll.stop();
        drive(shown);
        driven = true;
        if (shown && shown->isVisible())
            shown->close();
    });
    poll.start();
    open();
    const bool done = QTest::qWaitFor([&] { return driven; });
    poll.stop();
    return done;
}

bool showsFiles(const QAbstractItemModel* model) {
    if (qobject_cast<const QFileSystemModel*>(model))
        return true;
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model);
    return proxy && qobject_cast<const QFileSystemModel*>(proxy->sourceModel());
}

// The file dialog's list of files as it is shown now (list or detail view).
QAbstractItemView* fileList(QFileDialog* dialog) {
    const auto views = dialog->findChildren<QAbstractItemView*>();
    for (QAbstractItemView* view : views) {
        if (showsFiles(view->model()) && view->isVisibleTo(dialog))
            return view;
    }
    return nullptr;
}

QModelIndex rowNamed(QAbstractItemView* view, const QString& name) {
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex index = model->index(row, 0, root);
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

void clickRow(QAbstractItemView* view, const QString& name, Qt::KeyboardModifiers modifiers) {
    const QModelIndex index = rowNamed(view, name);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                      view->visualRect(index).center());
}

// The button that confirms a file dialog, whatever it is called.
QPushButton* acceptButton(QFileDialog* dialog) {
    const auto* buttons = dialog->findChild<QDialogButtonBox*>();
    const auto all = buttons->buttons();
    for (QAbstractButton* button : all) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

// Every text a dialog or menu can show: labels, buttons, tooltips, placeholders, combo items,
// column headings, list items other than files, and the texts of its actions and menus.
QStringList shownTexts(QWidget* root) {
    QStringList texts{root->windowTitle()};
    auto widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        texts << widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            texts << edit->placeholderText();
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        }
        if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            for (int i = 0; i < header->count(); ++i)
                texts << header->model()->headerData(i, header->orientation()).toString();
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(widget);
            view && view->model() && !showsFiles(view->model())) {
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                texts << view->model()->index(row, 0, view->rootIndex()).data().toString();
        }
        const auto actions = widget->actions();
        for (const QAction* action : actions)
            texts << action->text();
    }
    const auto actions = root->findChildren<QAction*>();
    for (const QAction* action : actions)
        texts << action->text();
    texts.removeAll(QString());
    texts.removeDuplicates();
    return texts;
}

// Words in ASCII letters that are not ours: a format, a unit, a key, the program's name, or
// a word of a file or folder name on screen. Mnemonics ("(&O)") and the shortcut column of a
// menu are keys, not words; a text that is a path is the user's. A word has two letters or
// more ("7z" is a format, the "O" of "Ctrl+O" a key).
QStringList englishWords(const QStringList& texts, const QSet<QString>& ours) {
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9]+"));
    static const QRegularExpression letters(QStringLiteral("[A-Za-z].*[A-Za-z]"));
    QStringList found;
    for (QString text : texts) {
        text = text.section(QLatin1Char('\t'), 0, 0);
        text.remove(mnemonic);
        text.remove(QLatin1Char('&'));
        if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('~')))
            continue;
        auto matches = word.globalMatch(text);
        while (matches.hasNext()) {
            const QString token = matches.next().captured();
            if (token.contains(letters) && !ours.contains(token.toLower()))
                found << QStringLiteral("%1 (in \"%2\")").arg(token, text);
        }
    }
    return found;
}

QSet<QString> wordsOf(const QStringList& names) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9]+"));
    QSet<QString> words;
    for (const QString& name : names) {
        auto matches = word.globalMatch(name);
        while (matches.hasNext())
            words.insert(matches.next().captured().toLower());
    }
    return words;
}

// The label of a message box showing `text`.
QLabel* labelShowing(QMessageBox* box, const QString& text) {
    const auto labels = box->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// A label's lines as it shows them; fails the test when the count differs from what the label
// itself needs, so that the lines checked are the lines on screen.
QStringList shownLines(QLabel* label) {
    const int width = label->contentsRect().width();
    const QStringList lines = BalancedWrap::lines(label->text(), label->font(), width);
    const int lineHeight = QFontMetrics(label->font()).lineSpacing();
    const QMargins margins = label->contentsMargins();
    const int textHeight = label->heightForWidth(label->width()) - margins.top() - margins.bottom();
    const int ownCount = qRound(double(textHeight) / lineHeight);
    if (ownCount != lines.size())
        qWarning("the label needs %d lines, the layout gives %lld", ownCount,
                 static_cast<long long>(lines.size()));
    return ownCount == lines.size() ? lines : QStringList();
}

// True when the last of several lines is short next to the first: a stray character or two.
bool hasStrayLastLine(const QStringList& lines, const QFont& font) {
    if (lines.size() < 2)
        return false;
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(lines.last()) * 3 < metrics.horizontalAdvance(lines.first());
}

} // namespace

class TestDialogs final : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString file(const QString& name, const QByteArray& contents = "data") const {
        test::writeFile(path(name), contents);
        return path(name);
    }
    QString folder(const QString& name) const {
        QDir().mkpath(path(name));
        return path(name);
    }

    // The running program's window, built as the program builds it.
    std::unique_ptr<VarnholtApp> openApp() {
        auto app = std::make_unique<VarnholtApp>(application());
        app->showWindow();
        if (!QTest::qWaitForWindowActive(&app->window()))
            qWarning("the window did not become active");
        return app;
    }
    template <class T>
    T* find(VarnholtApp& app, const QString& name) {
        T* found = app.window().findChild<T*>(name);
        if (!found)
            qWarning("no widget named %s", qPrintable(name));
        return found;
    }
    // A folder to pick from: a subfolder with a file in it, three files (the first 1500 bytes).
    QString pickFolder() {
        file(QStringLiteral("pick/素材/inside.txt"));
        file(QStringLiteral("pick/a.txt"), QByteArray(1500, 'a'));
        file(QStringLiteral("pick/b.txt"));
        file(QStringLiteral("pick/c.txt"));
        folder(QStringLiteral("pick/深层"));
        return path(QStringLiteral("pick"));
    }
    // Shows `directory` in the dialog and waits until its files are listed.
    static QAbstractItemView* showFolder(QFileDialog* dialog, const QString& directory,
                                         const QString& expected) {
        dialog->setDirectory(directory);
        QAbstractItemView* view = fileList(dialog);
        if (!view || !QTest::qWaitFor([&] { return rowNamed(view, expected).isValid(); }))
            return nullptr;
        return view;
    }

    QSet<QString> ourWords() const {
        QSet<QString> words{QStringLiteral("vondle"), QStringLiteral("zip"), QStringLiteral("tar"),
                            QStringLiteral("gz"),     QStringLiteral("rar"), QStringLiteral("kb"),
                            QStringLiteral("mb"),     QStringLiteral("gb"),  QStringLiteral("ctrl"),
                            QStringLiteral("shift"),  QStringLiteral("alt")};
        return words.unite(wordsOf({m_dir.path(), QDir::homePath(), QStringLiteral("a.txt")}));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
        // Qt's file dialog keeps its last folder there; not in the real configuration.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
    }

    // "添加文件" takes two files and a folder together and keeps its text while a folder is
    // selected.
    void addButtonTakesFilesAndFolders() {
        const QString pick = pickFolder();
        auto app = openApp();
        QString confirmText;
        const bool driven = whileOpen<QFileDialog>(
            [&] {
                QTest::mouseClick(find<QAbstractButton>(*app, QStringLiteral("addFilesButton")),
                                  Qt::LeftButton);
            },
            [&](QFileDialog* dialog) {
                QAbstractItemView* view = showFolder(dialog, pick, QStringLiteral("素材"));
                QVERIFY(view);
                clickRow(view, QStringLiteral("a.txt"), Qt::NoModifier);
                clickRow(view, QStringLiteral("素材"), Qt::ControlModifier);
                clickRow(view, QStringLiteral("b.txt"), Qt::ControlModifier);
                confirmText = acceptButton(dialog)->text();
                QVERIFY(acceptButton(dialog)->isEnabled());
                QTest::mouseClick(acceptButton(dialog), Qt::LeftButton);
                QVERIFY(!dialog->isVisible());
            });
        QVERIFY(driven);
        QCOMPARE(confirmText, QStringLiteral("添加"));
        QStringList inputs = app->model().selection().inputs();
        inputs.sort();
        QStringList expected{pick + QStringLiteral("/a.txt"), pick + QStringLiteral("/b.txt"),
                             pick + QStringLiteral("/素材")};
        expected.sort();
        QCOMPARE(inputs, expected);
        QCOMPARE(app->model().selection().mode(), WorkMode::Compress);
    }

    // Opening a folder still works as in any file dialog: by double-clicking it, and by typing
    // its path and pressing Enter. Neither closes the dialog or adds anything.
    void foldersStillOpen() {
        const QString pick = pickFolder();
        auto app = openApp();
        const bool driven = whileOpen<QFileDialog>(
            [&] {
                QTest::mouseClick(find<QAbstractButton>(*app, QStringLiteral("addFilesButton")),
                                  Qt::LeftButton);
            },
            [&](QFileDialog* dialog) {
                QVERIFY(QTest::qWaitForWindowActive(dialog));
                QAbstractItemView* view = showFolder(dialog, pick, QStringLiteral("素材"));
                QVERIFY(view);
                const QModelIndex folderRow = rowNamed(view, QStringLiteral("素材"));
                // A double-click as the window system delivers it: press, release, then the
                // second press as a double-click, and its release.
                const QPoint onFolder = view->visualRect(folderRow).center();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onFolder);
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onFolder);
                QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, onFolder);
                QTRY_COMPARE(dialog->directory().absolutePath(), pick + QStringLiteral("/素材"));
                QVERIFY(dialog->isVisible());

                auto* name = dialog->findChild<QLineEdit*>();
                name->setFocus();
                QTRY_VERIFY(name->hasFocus());
                name->setText(pick + QStringLiteral("/深层"));
                QTest::keyClick(name, Qt::Key_Return);
                QTRY_COMPARE(dialog->directory().absolutePath(), pick + QStringLiteral("/深层"));
                QVERIFY(dialog->isVisible());
            });
        QVERIFY(driven);
        QVERIFY(app->model().selection().inputs().isEmpty());
    }

    // The dialog's list shows sizes as the window does and dates in Chinese.
    void fileListReadsLikeTheWindow() {
        const QString pick = pickFolder();
        auto app = openApp();
        QString sizeText;
        QString dateText;
        const bool driven = whileOpen<QFileDialog>(
            [&] { app->model().chooseFiles(); },
            [&](QFileDialog* dialog) {
                dialog->setViewMode(QFileDialog::Detail);
                QAbstractItemView* view = showFolder(dialog, pick, QStringLiteral("a.txt"));
                QVERIFY(view);
                const QModelIndex row = rowNamed(view, QStringLiteral("a.txt"));
                sizeText = row.siblingAtColumn(1).data().toString();
                dateText = row.siblingAtColumn(3).data().toString();
                const auto* tree = qobject_cast<QTreeView*>(view);
                QVERIFY(tree);
                // The whole date fits its column.
                QVERIFY(tree->header()->sectionSize(3) >
                        QFontMetrics(tree->font()).horizontalAdvance(dateText));
            });
        QVERIFY(driven);
        QCOMPARE(sizeText, formatByteCount(1500));
        QVERIFY2(!dateText.isEmpty(), "no date shown");
        QCOMPARE(englishWords({dateText}, {}), QStringList());
    }

    // Every dialog, menu and alert of the window shows Chinese only, Qt's own texts included.
    void everyDialogSpeaksChinese_data() {
        QTest::addColumn<QString>("dialog");
        for (const char* name :
             {"add files", "choose archives", "choose destination", "archive name menu",
              "quit alert", "error alert", "archive preview", "password dialog"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyDialogSpeaksChinese() {
        QFETCH(QString, dialog);
        const QString pick = pickFolder();
        auto app = openApp();
        AppModel& model = app->model();
        QStringList texts;
        const auto readDialog = [&](QWidget* shown) {
            if (auto* files = qobject_cast<QFileDialog*>(shown)) {
                files->setViewMode(QFileDialog::Detail);
                QAbstractItemView* view = showFolder(files, pick, QStringLiteral("素材"));
                QVERIFY(view);
                // The list's own columns for a file (where files are shown) and a folder.
                for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("素材")}) {
                    const QModelIndex row = rowNamed(view, name);
                    if (!row.isValid())
                        continue;
                    for (int column = 1; column < view->model()->columnCount(row.parent());
                         ++column)
                        texts << row.siblingAtColumn(column).data().toString();
                }
            }
            texts << shownTexts(shown);
        };
        bool driven = false;
        if (dialog == QStringLiteral("add files") || dialog == QStringLiteral("choose archives")) {
            if (dialog == QStringLiteral("choose archives"))
                model.setMode(WorkMode::Extract);
            driven = whileOpen<QFileDialog>([&] { model.chooseFiles(); }, readDialog);
        } else if (dialog == QStringLiteral("choose destination")) {
            driven = whileOpen<QFileDialog>(
                [&] {
                    QTest::mouseClick(find<QWidget>(*app, QStringLiteral("locationButton")),
                                      Qt::LeftButton);
                },
                readDialog);
        } else if (dialog == QStringLiteral("archive name menu")) {
            auto* edit = find<QLineEdit>(*app, QStringLiteral("archiveNameEdit"));
            driven = whileOpen<QMenu>(
                [&] {
                    const QPoint inside = edit->rect().center();
                    QContextMenuEvent event(QContextMenuEvent::Mouse, inside,
                                            edit->mapToGlobal(inside));
                    QApplication::sendEvent(edit, &event);
                },
                readDialog);
        } else if (dialog == QStringLiteral("quit alert")) {
            driven = whileOpen<QMessageBox>([&] { AppDelegate::askWithAlert(&app->window()); },
                                            readDialog);
        } else if (dialog == QStringLiteral("archive preview") ||
                   dialog == QStringLiteral("password dialog")) {
            // 7z's own name is all the archive's name adds.
            const bool locked = dialog == QStringLiteral("password dialog");
            const QString archive = path(QStringLiteral("a.7z"));
            QStringList arguments{QStringLiteral("a"), QStringLiteral("-y"), archive,
                                  path(QStringLiteral("pick/a.txt"))};
            if (locked)
                arguments << QStringLiteral("-mhe=on") << QStringLiteral("-psecret");
            QCOMPARE(test::runProcess(test::bundled7zz(), arguments).exitCode, 0);
            model.setMode(WorkMode::Extract);
            model.addFiles({archive}, false);
            const auto open = [&] {
                model.previewArchive();
            };
            driven = locked ? whileOpen<PasswordDialog>(open, readDialog)
                            : whileOpen<ArchivePreviewSheet>(open, readDialog);
        } else {
            model.setMode(WorkMode::Extract);
            driven = whileOpen<QMessageBox>(
                [&] { model.addFiles({path(QStringLiteral("pick/a.txt"))}, false); }, readDialog);
        }
        QVERIFY(driven);
        QVERIFY2(texts.size() > 2, qPrintable(texts.join(QLatin1Char('|'))));
        const QStringList english = englishWords(texts, ourWords());
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(", "))));
    }

    // The quit alert's message stands on one line or on lines of even length, never with a
    // character or two left on a line of their own.
    void quitAlertHasNoStrayLastLine() {
        auto app = openApp();
        QStringList lines;
        QFont font;
        const bool driven =
            whileOpen<QMessageBox>([&] { AppDelegate::askWithAlert(&app->window()); },
                                   [&](QMessageBox* box) {
                                       QLabel* message = labelShowing(box, box->informativeText());
                                       QVERIFY(message);
                                       font = message->font();
                                       lines = shownLines(message);
                                   });
        QVERIFY(driven);
        QVERIFY(!lines.isEmpty());
        QVERIFY2(!hasStrayLastLine(lines, font), qPrintable(lines.join(QLatin1Char('|'))));
    }

    // Messages of every length, in an alert on screen and after the message changed.
    void alertMessagesHaveNoStrayLastLine_data() {
        QTest::addColumn<QString>("message");
        QTest::newRow("short") << QStringLiteral("操作已取消");
        QTest::newRow("one character over a line")
            << QStringLiteral("请先取消任务，等待清理完成后再退出。原文件会保留。");
        QTest::newRow("mixed scripts")
            << QStringLiteral("请选择 ZIP、7z、RAR、TAR 等压缩包；分卷文件请选择第一卷。");
        QTest::newRow("long") << QStringLiteral(
            "压缩器失败：ERROR: /home/user/素材/一个很长的文件夹名称/报告.pdf : "
            "Can not open the file as archive。请检查文件是否完整，"
            "然后再试一次。原文件会保留。");
        QTest::newRow("a path too long for a line")
            << QStringLiteral("无法读取 /home/user/Documents/a-very-long-folder-name-without-any-"
                              "spaces-at-all/and-another-one-just-as-long/报告.pdf，请检查权限。");
        QTest::newRow("line feeds") << QStringLiteral("压缩器失败：\n第一行输出\n第二行输出，"
                                                      "比第一行长得多，会在这里换行。");
    }
    void alertMessagesHaveNoStrayLastLine() {
        QFETCH(QString, message);
        for (const bool changed : {false, true}) {
            QMessageBox box;
            box.setText(QStringLiteral("无法完成操作"));
            box.setInformativeText(changed ? QStringLiteral("短") : message);
            box.addButton(QStringLiteral("知道了"), QMessageBox::RejectRole);
            AlertLook::apply(box);
            box.open();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            if (changed)
                AlertLook::setMessage(box, message);
            QLabel* label = labelShowing(&box, message);
            QVERIFY(label);
            QTRY_VERIFY(label->contentsRect().width() > 0);
            const QStringList lines = shownLines(label);
            QVERIFY(!lines.isEmpty());
            QVERIFY2(!hasStrayLastLine(lines, label->font()),
                     qPrintable(lines.join(QLatin1Char('|'))));
            // The box grew around the message: nothing is cut off below.
            QVERIFY(box.height() >= label->heightForWidth(label->width()));
        }
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
