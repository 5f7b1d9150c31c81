#pragma once

#include <QString>
#include <QUuid>

namespace vondle {

// One batch item that did not finish; kept so that only the failed items can be retried.
struct FailedJob {
    QUuid id;
    QString source; // absolute path of the input that failed
    QString message;

    FailedJob() = default;
    FailedJob(QString source_, QString message_)
        : id(QUuid::createUuid())
        , source(std::move(source_))
        , message(std::move(message_)) {}

    bool operator==(const FailedJob&) const = default;
};

} // namespace vondle
