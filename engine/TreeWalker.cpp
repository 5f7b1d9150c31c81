#include "TreeWalker.h"

#include <QFile>

namespace vondle {

TreeWalker::TreeWalker(const QString& root) {
    QByteArray encoded = QFile::encodeName(root);
    char* roots[] = {encoded.data(), nullptr};
    m_fts = ::fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    if (!m_fts)
        return;
    FTSENT* top = ::fts_read(m_fts);
    if (!top || top->fts_info == FTS_DNR || top->fts_info == FTS_NS || top->fts_info == FTS_ERR)
        return;
    m_started = true;
    if (top->fts_info != FTS_D)
        ::fts_set(m_fts, top, FTS_SKIP);
}

TreeWalker::~TreeWalker() {
    if (m_fts)
        ::fts_close(m_fts);
}

bool TreeWalker::next(Item& item) {
    if (!m_started)
        return false;
    while (FTSENT* entry = ::fts_read(m_fts)) {
        if (entry->fts_level == FTS_ROOTLEVEL)
            continue; // the root itself, on its way out
        switch (entry->fts_info) {
        case FTS_DP: // a folder after its contents
        case FTS_ERR:
        case FTS_NS:
        case FTS_DC:
            continue;
        default:
            break;
        }
        item.path = QFile::decodeName(QByteArray(entry->fts_path, entry->fts_pathlen));
        item.status = entry->fts_statp;
        return true;
    }
    return false;
}

} // namespace vondle
