/*
 * Tells whether a password is printable ASCII only, and gives the Chinese texts that refuse
 * packing or reading a ZIP with any other password.
 */
#include "engine/ZipPassword.h"

namespace vondle {

bool ZipPassword::fits(const QString& password) {
    for (QChar c : password) {
        // Space (0x20) through tilde (0x7E) pass; control characters and every character beyond
        // ASCII fail, so an empty password passes.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

QString ZipPassword::compressionProblem(const ArchiveOptions& options) {
    if (options.format != ArchiveFormat::Zip || fits(options.password))
        return {};
    return QStringLiteral("ZIP 密码只能使用英文字母、数字和符号；中文密码请选择 7z 格式。");
}

QString ZipPassword::readingRefusal() {
    return QStringLiteral("ZIP 密码只能使用英文字母、数字和符号，无法用这个密码打开 ZIP 压缩包。");
}

} // namespace vondle
