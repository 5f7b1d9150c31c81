#pragma once

#include <QString>
#include <QtGlobal>

namespace vondle {

// A byte count in the desktop's file-size style, with decimal multiples (1 KB = 1000 bytes):
// "0 字节", "512 字节", "3 KB", "1.5 MB", "2.35 GB". Kilobytes are shown whole, megabytes with at
// most one decimal and larger units with at most two; trailing zeros are dropped.
QString formatByteCount(qint64 bytes);

} // namespace vondle
