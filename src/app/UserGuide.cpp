#include "app/UserGuide.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLocale>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace bildsiegel {

// The window speaks English where the desktop does (InstallTranslators makes that the
// default locale): so does its guide.
QString UserGuideSource() {
    return QLocale().language() == QLocale::English ? QStringLiteral("qrc:/guide/UserGuide.md")
                                                    : QStringLiteral("qrc:/guide/Benutzerhandbuch.md");
}

QDialog* ShowUserGuide(QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("userGuide"));
    // The desktop adds the program's name to the title itself.
    dialog->setWindowTitle(QCoreApplication::translate("UserGuide", "Benutzerhandbuch"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* text = new QTextBrowser(dialog);
    text->setObjectName(QStringLiteral("guideText"));
    text->setOpenExternalLinks(true);
    // The screenshots are named relative to the guide, as on disk.
    text->setSource(QUrl(UserGuideSource()), QTextDocument::MarkdownResource);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog->resize(880, 680);
    dialog->show();
    return dialog;
}

}  // namespace bildsiegel
