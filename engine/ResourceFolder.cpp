#include "engine/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vondle::ResourceFolder {

QString path() {
    const QString besideProgram = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                  QStringLiteral("/../share/vondle"));
    if (QFileInfo(besideProgram).isDir())
        return besideProgram;
    return QDir::current().absoluteFilePath(QStringLiteral("Resources"));
}

QString bundledCompressor() {
    return QDir(path()).filePath(QStringLiteral("7zz"));
}

QString bundledDecompressor() {
    return QDir(path()).filePath(QStringLiteral("vondle-decompress"));
}

QString bundledDeflater() {
    return QDir(path()).filePath(QStringLiteral("vondle-deflate"));
}

QString bundledTarScanner() {
    return QDir(path()).filePath(QStringLiteral("vondle-tarscan"));
}

} // namespace vondle::ResourceFolder
