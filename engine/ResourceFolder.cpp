/*
 * Finds the application's data and helper folders relative to the running program, falling back to
 * the working folder, and names the bundled helper programs inside the helper folder.
 */
#include "engine/ResourceFolder.h"

#include "engine/runner/HeldPrograms.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vondle::ResourceFolder {

namespace {

// The folder `relative` to the program's bin folder, when it exists.
QString besideProgram(const QString& relative) {
    // cleanPath collapses the "..", so with the program in /usr/bin this checks /usr/lib/vondle
    // for "lib/vondle".
    const QString folder =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") + relative);
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString helper(const QString& name) {
    return QDir(helperPath()).filePath(name);
}

} // namespace

QString path() {
    const QString data = besideProgram(QStringLiteral("share/vondle"));
    if (!data.isEmpty())
        return data;
    // The fallback is returned without checking that it exists.
    return QDir::current().absoluteFilePath(QStringLiteral("Resources"));
}

// Found once: a package removed while the program runs must not move its helpers elsewhere.
QString helperPath() {
    // A static local is initialised once, thread-safely, on the first call, so every later call
    // returns the same path.
    static const QString found = [] {
        const QString helpers = besideProgram(QStringLiteral("lib/vondle"));
        return helpers.isEmpty() ? path() : helpers;
    }();
    return found;
}

void holdPrograms() {
    // Each helper path comes from helperPath, so all four are held from the same folder.
    for (const QString& program :
         {bundledCompressor(), bundledDecompressor(), bundledDeflater(), bundledTarScanner()})
        HeldPrograms::hold(program);
}

QString bundledCompressor() {
    return helper(QStringLiteral("7zz"));
}

QString bundledDecompressor() {
    return helper(QStringLiteral("vondle-decompress"));
}

QString bundledDeflater() {
    return helper(QStringLiteral("vondle-deflate"));
}

QString bundledTarScanner() {
    return helper(QStringLiteral("vondle-tarscan"));
}

} // namespace vondle::ResourceFolder
