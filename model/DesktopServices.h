#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vondle {

// What the model asks of the desktop: panels, the file manager and the window. The window's
// implementation uses real dialogs; tests script the answers.
class DesktopServices {
public:
    struct OpenPanel {
        QString title;
        QString confirmText;
        bool chooseFiles = true;
        bool chooseFolders = false;
        bool multipleSelection = false;
        bool createFolders = false;

        // The inputs to add: archives to unpack, or any files and folders to pack.
        static OpenPanel forInputs(bool archives) {
            return {archives ? QStringLiteral("选择压缩包")
                             : QStringLiteral("选择要压缩的文件或文件夹"),
                    QStringLiteral("添加"),
                    true,
                    !archives,
                    true,
                    false};
        }
        // The folder that results are saved to.
        static OpenPanel forDestination() {
            return {QStringLiteral("选择保存位置"),
                    QStringLiteral("保存到这里"),
                    false,
                    true,
                    false,
                    true};
        }
    };

    virtual ~DesktopServices() = default;

    // The chosen absolute paths, or nothing when the user dismissed the panel.
    virtual std::optional<QStringList> runOpenPanel(const OpenPanel& panel) = 0;
    // Shows the item selected in a file-manager window.
    virtual void reveal(const QString& path) = 0;
    // Opens a file with the desktop's default application for its type; false when the
    // desktop has none for it.
    virtual bool open(const QString& path) = 0;
    virtual void bringToFront() = 0;
};

} // namespace vondle
