/*
 * Sets zh_CN as the default locale and installs Qt's own zh_CN translator on the application once.
 */
#include "ui/theme/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace vondle {

namespace {

const char* const translatorName = "vondleQtTranslator";

} // namespace

QLocale InterfaceLanguage::locale() {
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

bool InterfaceLanguage::install(QCoreApplication& application) {
    QLocale::setDefault(locale());
    // The translator is found again by its object name among the application's direct children, so
    // a repeat call returns true without loading a second one; the default locale is still set
    // each time.
    if (application.findChild<QTranslator*>(QLatin1String(translatorName),
                                            Qt::FindDirectChildrenOnly))
        return true;
    // The file is mapped, not read: loading it takes well under a millisecond at start.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setObjectName(QLatin1String(translatorName));
    // Parenting to the application keeps the translator alive once release hands it over.
    translator->setParent(&application);
    return QCoreApplication::installTranslator(translator.release());
}

} // namespace vondle
